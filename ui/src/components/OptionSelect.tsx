// A select over a fixed list of keyed choices, as the tables' sort and
// filter controls use it.
export interface Choice<K extends string> {
  key: K;
  text: string;
}

export function OptionSelect<K extends string>(props: {
  label: string;
  value: K;
  choices: readonly Choice<K>[];
  onChange: (key: K) => void;
}) {
  return (
    <select aria-label={props.label} value={props.value} onChange={(event) => props.onChange(event.target.value as K)}>
      {props.choices.map((choice) => (
        <option key={choice.key} value={choice.key}>
          {choice.text}
        </option>
      ))}
    </select>
  );
}
