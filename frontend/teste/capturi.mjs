// Screenshots of every screen at the window's default and smallest sizes, for a person to look at.
// Usage: node teste/capturi.mjs [folder]   (default: ../test-artifacts/pagina)
import { mkdirSync, readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { pornesteServer } from './server.mjs';

const aici = dirname(fileURLToPath(import.meta.url));
const iesire = resolve(process.argv[2] ?? join(aici, '..', '..', 'test-artifacts', 'pagina'));
mkdirSync(iesire, { recursive: true });
const punteFalsa = readFileSync(join(aici, 'punte-falsa.js'), 'utf8').trim().replace(/;$/, '');
const hex = 'abcdef0123456789abcdef0123456789';
const acum = Date.now();
const zi = 864e5;
const conv = (id, titlu, ms, extra = {}) => ({ id, titlu, agent: 'velmora', mod: 'aprobare', acces: 'citire', gandire: true, atinsa: new Date(acum - ms).toISOString(), ...extra });
const stare = {
  stare: 'conectat', server: 'http://127.0.0.1:7788', fragmente: 1234567, nume_afisat: 'Velmora', in_coada: 3,
  agenti: [
    { id: 'velmora', nume: 'Velmora', descriere: 'Agentul de bază, pentru orice', disponibil: true },
    { id: 'cod', nume: 'Programator', descriere: 'Scrie și citește cod', disponibil: false },
  ],
};
const mesaje = [
  { id: 'm1', rol: 'user', text: 'Citește /etc/hosts și spune-mi ce nume are mașina.\nApoi fă un tabel.', creat: new Date(acum - 60000).toISOString() },
  {
    id: 'm2', rol: 'assistant', creat: new Date(acum - 50000).toISOString(),
    unelte: [{ id: 't1', function: { name: 'read_file', arguments: '{"path":"/etc/hosts"}' } }],
    text: '## Rezultat\n\nMașina se numește **nas-acasa**. Fișierul are `3` intrări:\n\n| IP | Nume |\n|---|---|\n| 127.0.0.1 | localhost |\n| 10.0.0.5 | nas-acasa |\n\n```\n127.0.0.1 localhost\n```\n\n> Notă: am citit doar.\n\nVezi [documentația](https://exemplu.ro/doc). <b>html brut</b>\n\n' + `![captură](http://127.0.0.1:7788/captura/${hex}.png)`,
  },
  { id: 't1r', rol: 'tool', text: '127.0.0.1 localhost\n10.0.0.5 nas-acasa', unelte: { id: 't1' } },
];
const surse = [
  { id: 's1', nume: 'docs', cale: '/home/ion/docs', colectie: 'Toate sursele', descriere: 'documentația internă', detalii: '42 fișiere', fragmente: 1234, indexata: new Date(acum - 3600e3).toISOString(), stare: 'indexat', activa: true },
  { id: 's2', nume: 'api', cale: '/home/ion/proiecte/api-server-cu-un-nume-foarte-lung/src', colectie: 'Cod', descriere: '', detalii: '', fragmente: 0, stare: 'indexare', activa: true },
  { id: 's3', nume: 'web', cale: '/srv/web', colectie: 'Cod', descriere: '', detalii: '7 fișiere', fragmente: 88, indexata: new Date(acum - 9 * zi).toISOString(), stare: 'esuat', activa: false },
];
const pixel = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';
const raspunsuri = {
  Cont: { ok: 'ion' }, Profil: { ok: { gata: true, nume: 'Ion Popescu' } }, StareaCurenta: { ok: stare }, Poarta: { ok: { are_conturi: true } },
  Conversatii: { ok: [conv('c1', 'Numele mașinii din /etc/hosts', 60000), conv('c2', 'Backup pe NAS cu rsync și un titlu lung de tot', 26 * 3600e3, { mod: 'auto' }), conv('c3', 'Rețeaua de acasă', 4 * zi), conv('c4', 'Docker compose', 40 * zi)] },
  Mesaje: { ok: mesaje }, Setari: { ok: { server: 'http://10.0.0.7:8099' } }, Surse: { ok: surse }, ImagineServer: { ok: pixel },
};

const server = await pornesteServer(join(aici, '..', 'dist'));
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'] });

async function pagina(latime, inaltime, r = raspunsuri) {
  const context = await browser.newContext({ viewport: { width: latime, height: inaltime } });
  const p = await context.newPage();
  await p.addInitScript(`(${punteFalsa})(${JSON.stringify({ raspunsuri: r })})`);
  await p.goto(server.adresa);
  return p;
}

for (const [latime, inaltime] of [[1380, 880], [960, 600]]) {
  const sufix = `${latime}x${inaltime}`;
  let p = await pagina(latime, inaltime);
  await p.getByText('Mașina se numește').waitFor();
  await p.getByPlaceholder('Scrie un mesaj…').fill('Acum scrie un raport');
  await p.getByPlaceholder('Scrie un mesaj…').press('Enter');
  const ev = (x) => p.evaluate((e) => window.__falsa.emite('velmora:c1', e), x);
  await ev({ tip: 'coada', loc: 1 });
  await ev({ tip: 'gandire', text: 'Trebuie să citesc fișierul și apoi să scriu raportul.' });
  await ev({ tip: 'unealta', unealta: 'read_file' });
  await ev({ tip: 'rezultat', unealta: 'read_file', text: 'conținut' });
  await ev({ tip: 'unealta', unealta: 'write_word' });
  await ev({ tip: 'text', text: 'Scriu raportul în **raport.docx**, cu un tabel' });
  await ev({ tip: 'context', text: 'am găsit 2 fragmente în knowledge base' });
  await p.waitForTimeout(600);
  await p.screenshot({ path: join(iesire, `conversatie-${sufix}.png`) });
  await p.evaluate(() => window.__falsa.emite('velmora:aprobare', { id: 'a1', unealta: 'write_file', titlu: 'Scrie /home/ion/note/raport.md', tinta: '/home/ion/note/raport.md', diff: '@@ -1,3 +1,4 @@\n # Raport\n-vechi rând\n+rând nou\n+încă un rând adăugat care este destul de lung încât să depășească lățimea ferestrei de aprobare\n neschimbat', adaugate: 2, sterse: 1 }));
  await p.getByRole('dialog').waitFor();
  await p.waitForTimeout(300);
  await p.screenshot({ path: join(iesire, `aprobare-${sufix}.png`) });
  await p.keyboard.press('Escape');
  await p.getByTitle('Alege agentul').hover();
  await p.waitForTimeout(200);
  await p.screenshot({ path: join(iesire, `agenti-${sufix}.png`) });
  await p.mouse.move(5, 500);
  await p.getByRole('button', { name: 'Knowledge base', exact: true }).click();
  await p.getByRole('button', { name: 'Adaugă sursă' }).click();
  await p.getByText('documentația internă').click();
  await p.waitForTimeout(300);
  await p.screenshot({ path: join(iesire, `surse-${sufix}.png`) });
  await p.getByRole('button', { name: 'Setări', exact: true }).click();
  await p.getByRole('button', { name: 'Salvează și testează' }).click();
  await p.waitForTimeout(300);
  await p.screenshot({ path: join(iesire, `setari-${sufix}.png`) });
  await p.context().close();

  p = await pagina(latime, inaltime, { ...raspunsuri, Cont: { ok: '' }, StareaCurenta: { err: 'x' } });
  await p.getByText('Conectează-te la contul tău').waitFor();
  await p.waitForTimeout(300);
  await p.screenshot({ path: join(iesire, `intrare-${sufix}.png`) });
  await p.getByRole('button', { name: 'Fă-mi un cont nou' }).click();
  await p.getByLabel('Parolă', { exact: true }).fill('abc');
  await p.screenshot({ path: join(iesire, `cont-nou-${sufix}.png`) });
  await p.context().close();

  p = await pagina(latime, inaltime, { ...raspunsuri, StareaCurenta: { ok: { ...stare, stare: 'deconectat', in_coada: 0 } }, Conversatii: { ok: [] } });
  await p.getByText('Nu ajung la serverul Velmora').waitFor();
  await p.waitForTimeout(300);
  await p.screenshot({ path: join(iesire, `banda-${sufix}.png`) });
  await p.context().close();
}

await browser.close();
await server.inchide();
console.log('capturi în ' + iesire);
