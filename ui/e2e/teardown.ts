import { rmSync } from 'node:fs';

// The run's folder, with every project and source the tests made in it.
export default function teardown() {
  const folder = process.env.CORVANE_TEST_ROOT;
  if (folder && folder.includes('corvane-ui-')) rmSync(folder, { recursive: true, force: true });
}
