// Start-up benchmark: time from process start to the page's first paint, and memory after 5 s
// idle, for velmora and for a bare Qt WebEngine window serving the same page, in one run.
//   node bench/pornire/pornire.mjs [runs]   (VELMORA_BIN names the bin folder)
import fs from 'node:fs';
import path from 'node:path';
import {
  acasaTemporara,
  bin,
  asteapta,
  cuVelmora,
  evalueaza,
  pauza,
  pornesteXvfb,
} from '../../teste/e2e/program.mjs';

const runde = Number(process.argv[2] ?? 7);

// Every process of the group: the shell and its web engine helpers.
function procesele(grup) {
  return fs
    .readdirSync('/proc')
    .filter((d) => /^\d+$/.test(d))
    .filter((d) => {
      try {
        const stat = fs.readFileSync(`/proc/${d}/stat`, 'utf8');
        return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[2]) === grup;
      } catch {
        return false;
      }
    });
}

function kb(fisier, cheie) {
  try {
    const m = fs.readFileSync(fisier, 'utf8').match(new RegExp(`^${cheie}:\\s+(\\d+) kB`, 'm'));
    return m ? Number(m[1]) : 0;
  } catch {
    return 0;
  }
}

function memorie(pid) {
  const toate = procesele(pid);
  return {
    rssPrincipal: kb(`/proc/${pid}/status`, 'VmRSS'),
    rssTotal: toate.reduce((s, p) => s + kb(`/proc/${p}/status`, 'VmRSS'), 0),
    pssTotal: toate.reduce((s, p) => s + kb(`/proc/${p}/smaps_rollup`, 'Pss'), 0),
    procese: toate.length,
  };
}

async function masoara(display, program, acasa) {
  const inceput = performance.timeOrigin + performance.now();
  const optiuni = {
    display,
    env: acasa.env,
    program,
    argumente: program === 'velmora' ? ['-server', 'http://127.0.0.1:1'] : [],
  };
  return cuVelmora(optiuni, async (client, p) => {
    const pictat = await asteapta(
      'prima pictare',
      () =>
        evalueaza(
          client,
          `(() => { const e = performance.getEntriesByType('paint').find((x) => x.name === 'first-paint');
                    return e ? performance.timeOrigin + e.startTime : 0; })()`,
        ),
      30000,
    );
    await pauza(5000);
    return { ms: pictat - inceput, ...memorie(p.copil.pid) };
  });
}

function mediana(valori) {
  const s = [...valori].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

const x = await pornesteXvfb();
const acasa = { velmora: acasaTemporara(), velmora_fereastra_goala: acasaTemporara() };
const rezultate = { velmora: [], velmora_fereastra_goala: [] };
try {
  // The first round warms the disk cache and creates the profiles; it is not counted.
  for (let r = 0; r <= runde; r++) {
    for (const program of Object.keys(rezultate)) {
      const m = await masoara(x.display, program, acasa[program]);
      if (r > 0) rezultate[program].push(m);
    }
  }
} finally {
  x.proces.kill('SIGKILL');
  for (const a of Object.values(acasa)) fs.rmSync(a.acasa, { recursive: true, force: true });
}

const rezumat = {};
for (const [program, m] of Object.entries(rezultate)) {
  rezumat[program] = {
    primaPictareMs: Math.round(mediana(m.map((v) => v.ms))),
    rssPrincipalMiB: +(mediana(m.map((v) => v.rssPrincipal)) / 1024).toFixed(1),
    rssTotalMiB: +(mediana(m.map((v) => v.rssTotal)) / 1024).toFixed(1),
    pssTotalMiB: +(mediana(m.map((v) => v.pssTotal)) / 1024).toFixed(1),
    procese: mediana(m.map((v) => v.procese)),
  };
}
const v = rezumat.velmora;
const g = rezumat.velmora_fereastra_goala;
console.log(JSON.stringify(rezumat, null, 2));
console.log(`runde: ${runde} (mediane), bin: ${bin}`);
console.log(`timp: ${(v.primaPictareMs / g.primaPictareMs).toFixed(2)}x (țintă <= 1.2x)`);
console.log(`memorie PSS: ${(v.pssTotalMiB / g.pssTotalMiB).toFixed(2)}x (țintă <= 1.15x)`);
console.log(`memorie RSS proces principal: ${(v.rssPrincipalMiB / g.rssPrincipalMiB).toFixed(2)}x`);
