import { rmSync } from 'node:fs';

export default function teardown() {
  const folder = process.env.CORVANE_TEST_DATA_HOME;
  if (folder && folder.includes('corvane-ui-')) rmSync(folder, { recursive: true, force: true });
}
