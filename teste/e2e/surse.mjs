// Knowledge sources in the real window: a typed folder indexed (the client reads its files and
// the service counts them), its description edited, the source switched off and on, and a
// reindex that picks up a file added since.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { asteapta, ruleaza } from './scena.mjs';

// The source rows as the user reads them.
const randuri = (r) =>
  r.eval(`[...document.querySelectorAll('.rand-tabel:not(.antet-tabel)')].map((rand) => ({
    nume: rand.querySelector('.nume').textContent,
    cale: rand.querySelector('.cale').textContent,
    descriere: rand.querySelector('.descriere')?.textContent.trim() ?? null,
    continut: rand.querySelectorAll('[role=cell]')[1].innerText.replace(/\\s+/g, ' ').trim(),
    stare: rand.querySelectorAll('[role=cell]')[3].textContent.trim(),
    activa: !rand.classList.contains('inactiva'),
    comutator: rand.querySelector('.actiuni button').textContent.trim(),
  }))`);

await ruleaza('e2e_surse', async (r) => {
  const documente = path.join(r.acasa, 'documente');
  fs.mkdirSync(path.join(documente, 'node_modules'), { recursive: true });
  fs.writeFileSync(path.join(documente, 'notite.md'), `# Notițe\n${'text de probă '.repeat(180)}\n`);
  fs.writeFileSync(path.join(documente, 'preturi.csv'), 'produs,pret\nhârtie,25\n');
  fs.writeFileSync(path.join(documente, 'poza.png'), Buffer.from([0x89, 0x50, 0x4e, 0x47]));
  fs.writeFileSync(path.join(documente, 'node_modules', 'ascuns.js'), 'nu se indexează\n');

  await r.pornesteClientul();
  await r.inregistreaza();
  await r.apasa('Knowledge base');
  await r.asteaptaText('Nicio sursă încă.');

  // --- adding a typed folder path with a description ---
  await r.apasa('Adaugă sursă');
  await r.completeaza('alege un folder sau scrie calea', documente);
  await r.completeaza('ex: în acest folder sunt fișierele proiectului Y', 'notițele și prețurile biroului');
  await r.captura('surse-adauga');
  await r.apasa('Indexează');
  await asteapta('sursa în listă', async () => (await randuri(r)).length === 1, 20000);
  let [sursa] = await randuri(r);
  assert.deepEqual(sursa, {
    nume: 'documente',
    cale: documente,
    descriere: 'notițele și prețurile biroului',
    continut: '2 fișiere 4 fragmente',
    stare: 'Indexat',
    activa: true,
    comutator: 'activă',
  });
  await r.asteaptaText('4 fragmente');
  assert.match(await r.eval("document.querySelector('.index').innerText"), /4 fragmente\s+din 1 sursă/);
  r.pas('sursă adăugată');

  // --- editing the description inline (Enter saves) ---
  await r.apasa('notițele și prețurile biroului');
  await r.completeaza('Descriere', 'prețurile la hârtie și notițele ședințelor');
  await r.tasta('Enter');
  await asteapta('descrierea nouă', async () => (await randuri(r))[0].descriere === 'prețurile la hârtie și notițele ședințelor', 10000);
  r.pas('descriere schimbată');

  // --- switched off and on ---
  await r.apasa('activă');
  await asteapta('sursa inactivă', async () => !(await randuri(r))[0].activa, 10000);
  assert.equal((await randuri(r))[0].comutator, 'inactivă');
  await r.captura('surse');
  await r.apasa('inactivă');
  await asteapta('sursa activă', async () => (await randuri(r))[0].activa, 10000);
  r.pas('comutată');

  // --- a reindex reads the folder again ---
  fs.writeFileSync(path.join(documente, 'agenda.txt'), 'luni: ședință\n');
  await r.apasa('Reindexează documente');
  await asteapta('sursa reindexată', async () => (await randuri(r))[0]?.continut === '3 fișiere 5 fragmente', 20000);
  [sursa] = await randuri(r);
  assert.equal(sursa.descriere, 'prețurile la hârtie și notițele ședințelor');
  assert.equal((await randuri(r)).length, 1);
  r.pas('reindexată');

  // --- a search that matches nothing, then deleting the source ---
  await r.completeaza('Caută în surse', 'nimic-asemănător');
  await r.asteaptaText('Nicio sursă încă.');
  await r.completeaza('Caută în surse', 'doc');
  await asteapta('sursa regăsită', async () => (await randuri(r)).length === 1, 5000);
  await r.apasa('Șterge documente');
  await r.asteaptaText('Nicio sursă încă.');
});
