// Streams 10,000 "text" events of 20 characters into the live reply of the built page in headless
// Chromium and reports the time per event and the longest frame.
// Usage (after `npm run build` in frontend/): node bench/pagina/banc.mjs [evenimente]
import { createRequire } from 'node:module';
import { readFileSync, statSync, readdirSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const aici = dirname(fileURLToPath(import.meta.url));
const frontend = join(aici, '..', '..', 'frontend');
const { chromium } = createRequire(join(frontend, 'package.json'))('playwright-core');
const { pornesteServer } = await import(join(frontend, 'teste', 'server.mjs'));
const punteFalsa = readFileSync(join(frontend, 'teste', 'punte-falsa.js'), 'utf8').trim().replace(/;$/, '');

const numarEvenimente = Number(process.argv[2] ?? 10000);
const marimeBucata = 20;

// A long answer of ordinary shapes: paragraphs, lists, code, tables, inline markup.
function textLung(lungime) {
  const parti = [
    'Am citit fișierul de configurare și iată ce am găsit despre **serviciile** pornite pe mașină. ',
    'Fiecare serviciu are un `unit` propriu, iar jurnalele se rotesc zilnic.\n\n',
    '- nginx ascultă pe portul 443\n- postgres pe 5432\n- redis doar pe loopback\n\n',
    '```bash\nsystemctl status nginx --no-pager\njournalctl -u nginx --since today\n```\n\n',
    '| serviciu | port | stare |\n|---|---|---|\n| nginx | 443 | activ |\n| redis | 6379 | activ |\n\n',
    'Recomand să verifici [documentația](https://exemplu.ro/doc) înainte de a schimba ceva.\n\n',
  ];
  let t = '';
  for (let i = 0; t.length < lungime; i++) t += parti[i % parti.length];
  return t.slice(0, lungime);
}

const text = textLung(numarEvenimente * marimeBucata);
const bucati = [];
for (let i = 0; i < text.length; i += marimeBucata) bucati.push(text.slice(i, i + marimeBucata));
// The last piece is unique, so that its arrival on screen marks the end.
bucati[bucati.length - 1] = '\n\nsfarsit 7f3a9c2e1d';

const server = await pornesteServer(join(frontend, 'dist'));
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
});
const context = await browser.newContext({ viewport: { width: 1380, height: 880 } });
const pagina = await context.newPage();
const raspunsuri = {
  Cont: { ok: 'ion' },
  Profil: { ok: { gata: true, nume: 'Ion' } },
  StareaCurenta: { ok: { stare: 'conectat', server: 'http://127.0.0.1:7788', fragmente: 0 } },
  Conversatii: { ok: [{ id: 'c1', titlu: 'Banc', agent: 'velmora', mod: 'aprobare', acces: 'citire', gandire: true, atinsa: new Date().toISOString() }] },
  Mesaje: { ok: [] },
};
await pagina.addInitScript(`(${punteFalsa})(${JSON.stringify({ raspunsuri })})`);
await pagina.goto(server.adresa);
await pagina.getByPlaceholder('Scrie un mesaj…').fill('pornește');
await pagina.getByPlaceholder('Scrie un mesaj…').press('Enter');
await pagina.getByText('se gândește…').waitFor();

const rezultat = await pagina.evaluate(
  ({ bucati }) =>
    new Promise((gata) => {
      const falsa = window.__falsa;
      // Every frame's start time; the longest gap between two is the longest frame.
      const cadre = [];
      let masor = true;
      // Frames whose work (scripts, style, layout, paint) took over 50 ms.
      const cadreLungi = [];
      const observator = new PerformanceObserver((l) => cadreLungi.push(...l.getEntries().map((e) => e.duration)));
      observator.observe({ type: 'long-animation-frame', buffered: false });
      const cadru = (t) => {
        cadre.push(t);
        if (masor) requestAnimationFrame(cadru);
      };
      requestAnimationFrame(cadru);
      // One event per task, as the bridge delivers them.
      const canal = new MessageChannel();
      let i = 0;
      const inceput = performance.now();
      let sfarsitEmitere = 0;
      const sfarsit = () => {
        const viu = document.querySelector('.viu .text-viu');
        const facut = viu && viu.textContent.length > 0 && document.querySelector('.viu') && falsa && i >= bucati.length;
        return facut;
      };
      canal.port1.onmessage = () => {
        falsa.emite('velmora:c1', { tip: 'text', text: bucati[i++] });
        if (i < bucati.length) {
          canal.port2.postMessage(0);
          return;
        }
        sfarsitEmitere = performance.now();
        // Wait for the view to show the last piece, then for one more frame.
        const asteapta = () => {
          const viu = document.querySelector('.viu .text-viu');
          const ultim = 'sfarsit 7f3a9c2e1d';
          if (sfarsit() && viu.textContent.includes(ultim)) {
            requestAnimationFrame(() => {
              const final = performance.now();
              masor = false;
              observator.disconnect();
              let maxCadru = 0;
              for (let k = 1; k < cadre.length; k++) maxCadru = Math.max(maxCadru, cadre[k] - cadre[k - 1]);
              gata({
                evenimente: bucati.length,
                msTotal: final - inceput,
                msEmitere: sfarsitEmitere - inceput,
                cadre: cadre.length,
                maxCadruMs: maxCadru,
                cadrePeste50: cadreLungi.length,
                maxLucruCadruMs: cadreLungi.length ? Math.max(...cadreLungi) : 0,
                caractereAfisate: viu.textContent.length,
              });
            });
            return;
          }
          setTimeout(asteapta, 5);
        };
        asteapta();
      };
      canal.port2.postMessage(0);
    }),
  { bucati },
);

await browser.close();
await server.inchide();

const dist = join(frontend, 'dist');
let brut = 0;
let comprimat = 0;
const fisiere = [join(dist, 'index.html'), ...readdirSync(join(dist, 'assets')).map((f) => join(dist, 'assets', f))];
for (const f of fisiere) {
  brut += statSync(f).size;
  comprimat += gzipSync(readFileSync(f), { level: 9 }).length;
}

console.log(`evenimente: ${rezultat.evenimente} × ${marimeBucata} caractere`);
console.log(`total: ${rezultat.msTotal.toFixed(0)} ms (emitere ${rezultat.msEmitere.toFixed(0)} ms), ${(rezultat.msTotal / rezultat.evenimente).toFixed(3)} ms/eveniment`);
console.log(`cadre: ${rezultat.cadre}, cel mai lung interval între cadre: ${rezultat.maxCadruMs.toFixed(1)} ms`);
console.log(`cadre cu peste 50 ms de lucru: ${rezultat.cadrePeste50}, cel mai lung: ${rezultat.maxLucruCadruMs.toFixed(1)} ms`);
console.log(`pagina construită: ${(brut / 1024).toFixed(1)} KiB, gzip ${(comprimat / 1024).toFixed(1)} KiB`);
