// Regenerates the screenshots of the user guide (docs/imagini) by running the end-to-end
// scenarios one after the other with VELMORA_CAPTURI pointing there.
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const aici = path.dirname(fileURLToPath(import.meta.url));
const imagini = path.resolve(aici, '../../docs/imagini');
let esec = 0;
for (const scenariu of ['cont', 'conversatie', 'surse', 'sesiune']) {
  const r = spawnSync(process.execPath, [path.join(aici, `${scenariu}.mjs`)], {
    cwd: aici,
    stdio: 'inherit',
    env: { ...process.env, VELMORA_CAPTURI: imagini },
  });
  if (r.status !== 0) esec = 1;
}
process.exit(esec);
