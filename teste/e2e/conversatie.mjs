// A conversation in the real window: a streamed turn with thinking and steps, a file write
// approved (the bytes on disk checked), one refused (the file untouched), a folder approval
// that lets the next write pass without a prompt, a Word document read, and a command run.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { asteapta, ruleaza } from './scena.mjs';

const unealta = (nume, arg) => `/unealta ${nume} ${JSON.stringify(arg)}`;

await ruleaza('e2e_conversatie', async (r) => {
  const lucru = path.join(r.acasa, 'lucru');
  fs.writeFileSync(path.join(r.acasa, 'salut.txt'), 'salut\n');
  await r.pornesteClientul();
  await r.inregistreaza();
  r.pas('înregistrat');

  // --- a new conversation and a streamed turn with thinking and steps ---
  await r.asteaptaText('Pornește o conversație cu agentul.');
  await r.captura('conversatii-gol');
  await r.conversatieNoua();
  await r.apasa('Pornită');
  await asteapta('gândirea pornită', () => r.eval("[...document.querySelectorAll('button[aria-pressed=true]')].some((b) => b.textContent === 'Pornită')"), 10000);
  // A slow step keeps the reply live long enough to see it stream.
  await r.trimite(['Salut! Ce poți face?', unealta('list_dir', { path: r.acasa }), '/asteapta 1500', 'Gata.'].join('\n'), { asteaptaSfarsitul: false });
  await asteapta(
    'răspunsul viu cu gândire și pași',
    () =>
      r.eval(`(() => {
        const v = document.querySelector('.mesaj.viu');
        return v && v.textContent.includes('gândește…') && v.textContent.includes('listează')
          && v.textContent.includes('Ai scris: Salut! Ce poți face?');
      })()`),
    15000,
  );
  await r.captura('tura-in-desfasurare');
  await r.asteaptaSfarsitulTurei(1);
  // The list is reloaded after the turn: the first message became the title.
  await asteapta('titlul din primul mesaj', () => r.eval("document.querySelector('.titlu-conv').textContent === 'Salut! Ce poți face?' && document.querySelector('.rand.deschis .titlu').textContent === 'Salut! Ce poți face?'"), 10000);
  const text = await r.eval("document.querySelectorAll('.mesaj:not(.viu)')[1].innerText");
  assert.match(text, /Ai scris: Salut! Ce poți face\?/);
  assert.match(text, /Ai scris: Gata\./);
  const [lista] = await r.rezultateUnelte();
  assert.equal(lista.eticheta, 'listează');
  assert.match(lista.rezultat, /salut\.txt/);
  r.pas('tura cu gândire și pași');

  // --- write_file approved: the prompt shows the diff, the file holds exactly the content ---
  const raport = path.join(lucru, 'raport.md');
  const continut = '# Raport\nTotal: 42 lei\nȘtiință și artă\n';
  await r.trimite(unealta('write_file', { path: raport, content: continut }), { asteaptaSfarsitul: false });
  let cerere = await r.asteaptaAprobarea();
  assert.equal(cerere.titlu, 'Scrie fișier');
  assert.equal(cerere.explicatie, 'Agentul vrea să scrie un fișier pe disc.');
  assert.equal(cerere.tinta, raport);
  assert.equal(cerere.modificari, '+3 −0');
  assert.deepEqual(
    cerere.diff.filter((d) => d.fel === 'adaugat').map((d) => d.text),
    ['+ # Raport', '+ Total: 42 lei', '+ Știință și artă'],
  );
  assert.equal(cerere.folder, `${lucru}/`);
  await r.captura('aprobare-scriere');
  await r.apasa('Aprobă');
  await r.asteaptaFaraAprobare();
  await r.asteaptaSfarsitulTurei(3);
  assert.equal(fs.readFileSync(raport, 'utf8'), continut);
  r.pas('scriere aprobată');

  // --- a change of the same file refused with Escape: the file keeps its bytes ---
  await r.trimite(unealta('write_file', { path: raport, content: '# Raport\nTotal: 0 lei\n' }), { asteaptaSfarsitul: false });
  cerere = await r.asteaptaAprobarea();
  assert.equal(cerere.modificari, '+1 −2');
  assert.deepEqual(
    cerere.diff.filter((d) => d.fel !== 'neschimbat').map((d) => d.text),
    ['- Total: 42 lei', '- Știință și artă', '+ Total: 0 lei'],
  );
  await r.tasta('Escape');
  await r.asteaptaFaraAprobare();
  await r.asteaptaSfarsitulTurei(5);
  assert.equal(fs.readFileSync(raport, 'utf8'), continut);
  const refuzat = await r.rezultateUnelte();
  assert.equal(refuzat.at(-1).rezultat, 'utilizatorul a refuzat');
  r.pas('scriere refuzată');

  // --- a folder approval: the next write in that folder runs without asking ---
  const numara = await r.numaraAprobarile();
  const unu = path.join(lucru, 'note', 'unu.txt');
  const doi = path.join(lucru, 'note', 'doi.txt');
  await r.trimite([unealta('write_file', { path: unu, content: 'unu\n' }), unealta('write_file', { path: doi, content: 'doi\n' })].join('\n'), {
    asteaptaSfarsitul: false,
  });
  cerere = await r.asteaptaAprobarea();
  assert.equal(cerere.folder, `${lucru}/note/`);
  await r.clicLa(await r.centru('.automat input[type=checkbox]'));
  await asteapta('căsuța bifată', () => r.eval("document.querySelector('.automat input').checked"), 5000);
  await r.captura('aprobare-folder');
  // Control+Enter approves, wherever the focus is.
  await r.tasta('Enter', 2);
  await r.asteaptaFaraAprobare();
  await r.asteaptaSfarsitulTurei(7);
  assert.equal(fs.readFileSync(unu, 'utf8'), 'unu\n');
  assert.equal(fs.readFileSync(doi, 'utf8'), 'doi\n');
  assert.equal(await numara(), 1);
  r.pas('aprobare pe folder');

  // --- read_office of a real Word document: its text reaches the conversation ---
  const docx = path.join(lucru, 'oferta.docx');
  const py = spawnSync(
    '/usr/bin/python3',
    [
      '-c',
      `import docx, sys
d = docx.Document()
d.add_heading('Ofertă de preț', 1)
d.add_paragraph('Livrare în 14 zile lucrătoare, preț total 1.250 lei.')
t = d.add_table(rows=2, cols=2)
t.cell(0, 0).text = 'Produs'; t.cell(0, 1).text = 'Cantitate'
t.cell(1, 0).text = 'Hârtie A4'; t.cell(1, 1).text = '20 topuri'
d.save(sys.argv[1])`,
      docx,
    ],
    { encoding: 'utf8' },
  );
  assert.equal(py.status, 0, py.stderr);
  await r.trimite(unealta('read_office', { path: docx }));
  const office = (await r.rezultateUnelte()).at(-1);
  assert.equal(office.eticheta, 'citește Office');
  assert.match(office.rezultat, /Ofertă de preț/);
  assert.match(office.rezultat, /Livrare în 14 zile lucrătoare, preț total 1\.250 lei\./);
  assert.match(office.rezultat, /Hârtie A4/);
  assert.match(office.rezultat, /20 topuri/);
  await r.captura('citire-office');
  r.pas('document Word citit');

  // --- run_command: asked about, approved, its output shown ---
  await r.trimite(unealta('run_command', { command: `printf 'fișiere: '; ls ${JSON.stringify(lucru)} | wc -l` }), { asteaptaSfarsitul: false });
  cerere = await r.asteaptaAprobarea();
  assert.equal(cerere.explicatie, 'Agentul vrea să ruleze o comandă în terminal.');
  assert.equal(cerere.modificari, null);
  assert.equal(cerere.folder, null);
  await r.captura('aprobare-comanda');
  await r.apasa('Aprobă');
  await r.asteaptaSfarsitulTurei(11);
  const comanda = (await r.rezultateUnelte()).at(-1);
  assert.equal(comanda.eticheta, 'rulează');
  assert.equal(comanda.rezultat.trim(), 'fișiere: 3');
  await r.captura('conversatie');
  r.pas('comandă rulată');
});
