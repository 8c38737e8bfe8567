export function BrandMark({ size = 34 }: { size?: number }) {
  return <img className="brand-mark" src="/corvane-mark.svg" alt="Corvane" width={size} height={size} />;
}
