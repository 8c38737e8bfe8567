// Imports in src/ point one way: the frame (AppRoot, main) uses the features,
// features use the shared pieces, everything uses the API and the ground floor
// (types, constants, format), and nothing imports upwards. Only the API talks
// to the bridge; everything else calls its typed commands.
import tsParser from '@typescript-eslint/parser';
import reactHooks from 'eslint-plugin-react-hooks';

// How an import names each layer, matched against the import's path.
const NAMED = {
  ground: '(^|/)(types|constants|format)$',
  api: '(^|/)api(/|$)',
  shared: '(^|/)(components|charts|publication)(/|$)',
  panels: '(^|/)panels(/|$)',
  dialogs: '(^|/)dialogs(/|$)',
  sheets: '(^|/)sheets(/|$)',
  frame: '(^|/)(AppRoot|main)$',
};

// Each layer's files and the layers they may import from, their own included.
const LAYERS = [
  { layer: 'ground', files: ['src/*.ts'], uses: ['ground'] },
  { layer: 'api', files: ['src/api/**'], uses: ['ground', 'api'] },
  {
    layer: 'shared',
    files: ['src/components/**', 'src/charts/**', 'src/publication/**'],
    uses: ['ground', 'api', 'shared'],
  },
  { layer: 'panels', files: ['src/panels/**'], uses: ['ground', 'api', 'shared', 'panels'] },
  { layer: 'dialogs', files: ['src/dialogs/**'], uses: ['ground', 'api', 'shared', 'dialogs'] },
  { layer: 'sheets', files: ['src/sheets/**'], uses: ['ground', 'api', 'shared', 'panels', 'sheets'] },
  { layer: 'frame', files: ['src/*.tsx'], uses: Object.keys(NAMED) },
];

const BRIDGE = {
  regex: '(^|/)api/bridge$',
  message: 'Call the typed commands of api/commands (or api/fileDialogs) instead of the bridge.',
};

function layerRules({ layer, files, uses }) {
  const upwards = Object.keys(NAMED)
    .filter((other) => !uses.includes(other))
    .map((other) => ({
      regex: NAMED[other],
      message: `${layer} may import from ${uses.join(', ')} only, not from ${other}.`,
    }));
  const patterns = layer === 'api' ? upwards : [...upwards, BRIDGE];
  return { files, rules: { 'no-restricted-imports': ['error', { patterns }] } };
}

export default [
  { ignores: ['dist/', 'test-results/', 'playwright-report/'] },
  {
    files: ['**/*.{ts,tsx}'],
    languageOptions: { parser: tsParser },
    linterOptions: { reportUnusedDisableDirectives: 'error' },
  },
  // Hooks are called in the same order on every render, and each effect,
  // memo and callback names what it reads. useNewestAnswer runs its `ask`
  // like an effect, so its dependency list is checked the same way.
  {
    files: ['src/**/*.{ts,tsx}'],
    plugins: { 'react-hooks': reactHooks },
    rules: {
      'react-hooks/rules-of-hooks': 'error',
      'react-hooks/exhaustive-deps': ['error', { additionalHooks: '^useNewestAnswer$' }],
    },
  },
  ...LAYERS.map(layerRules),
];
