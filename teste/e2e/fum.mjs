// Smoke test of the whole program: the command line, a shell that cannot start, and the real
// window under Xvfb driven over the DevTools protocol.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {
  acasaTemporara,
  artefacte,
  asteapta,
  bin,
  cuVelmora,
  evalueaza,
  pauza,
  pornesteXvfb,
} from './program.mjs';

const velmora = path.join(bin, 'velmora');
const deSters = [];

function verificaLiniaDeComanda() {
  const ajutor = spawnSync(velmora, ['-h'], { encoding: 'utf8', timeout: 10000 });
  assert.equal(ajutor.status, 0, `-h: ${ajutor.stderr}`);
  assert.match(ajutor.stdout, /-server/);
  assert.match(ajutor.stdout, /adresele serverului Velmora, separate prin virgulă/);

  const necunoscuta = spawnSync(velmora, ['-nope'], { encoding: 'utf8', timeout: 10000 });
  assert.equal(necunoscuta.status, 2, `-nope: ${necunoscuta.stdout}${necunoscuta.stderr}`);
  assert.match(necunoscuta.stderr, /-server/);
}

// Without a display Qt cannot start: the reason goes to standard error and the status is 1.
function verificaCoajaCareNuPorneste() {
  const { acasa, env } = acasaTemporara();
  deSters.push(acasa);
  const mediu = { ...process.env, ...env, QT_QPA_PLATFORM: 'xcb', QTWEBENGINE_DISABLE_SANDBOX: '1' };
  delete mediu.DISPLAY;
  delete mediu.WAYLAND_DISPLAY;
  const r = spawnSync(velmora, ['-server', 'http://127.0.0.1:1'], {
    encoding: 'utf8',
    env: mediu,
    timeout: 20000,
  });
  assert.equal(r.status, 1, `fără ecran: ${r.signal ?? ''} ${r.stderr}`);
  assert.match(r.stderr, /^velmora: /m);
}

const marcaj = `pastrat-${process.pid}-${Date.now()}`;

function contine(dosar, text) {
  if (!fs.existsSync(dosar)) return false;
  return fs.readdirSync(dosar, { recursive: true }).some((f) => {
    const cale = path.join(dosar, f);
    return fs.statSync(cale).isFile() && fs.readFileSync(cale).includes(text);
  });
}

const optiuni = (display, env) => ({ display, env, argumente: ['-server', 'http://127.0.0.1:1'] });

async function verificaFereastra(display, env) {
  await cuVelmora(optiuni(display, env), async (client) => {
    await asteapta(
      'window.velmoraPunte',
      () => evalueaza(client, "typeof window.velmoraPunte === 'object' && window.velmoraPunte !== null"),
      20000,
    );

    assert.equal(await evalueaza(client, 'document.title'), 'Velmora');
    assert.deepEqual(await evalueaza(client, '[window.innerWidth, window.innerHeight]'), [1380, 880]);

    assert.equal(await evalueaza(client, "window.velmoraPunte.cheama('Cont')"), '');

    const respinsa = (apel) =>
      evalueaza(client, `${apel}.then((v) => ({ ok: true, v }), (e) => ({ ok: false, text: e.message }))`);
    assert.deepEqual(await respinsa("window.velmoraPunte.cheama('NuExista')"), {
      ok: false,
      text: 'operație necunoscută: NuExista',
    });
    assert.deepEqual(await respinsa("window.velmoraPunte.cheama('Trimite', 5)"), {
      ok: false,
      text: 'argumente nevalide pentru Trimite',
    });

    // Many calls at once each settle, with their own answer.
    const multe = await evalueaza(
      client,
      `Promise.all(Array.from({ length: 40 }, (_, i) =>
         window.velmoraPunte.cheama(i % 2 ? 'Cont' : 'NuExista').then(
           (v) => 'ok:' + v, (e) => 'nu:' + e.message)))`,
    );
    assert.equal(multe.length, 40);
    multe.forEach((r, i) => assert.equal(r, i % 2 ? 'ok:' : 'nu:operație necunoscută: NuExista'));

    // The bridge stays with the embedded page: a script cannot take the view elsewhere.
    await evalueaza(client, "location.href = 'http://127.0.0.1:1/'; true");
    await pauza(500);
    assert.match(await evalueaza(client, 'location.href'), /^velmora:\/\/app\//);
    assert.equal(await evalueaza(client, "window.velmoraPunte.cheama('Cont')"), '');

    const { data } = await client.Page.captureScreenshot({ format: 'png' });
    fs.mkdirSync(artefacte, { recursive: true });
    fs.writeFileSync(path.join(artefacte, 'e2e_fum.png'), Buffer.from(data, 'base64'));

    await evalueaza(client, `localStorage.setItem('velmora-e2e', '${marcaj}')`);
    // The engine writes local storage out on its own schedule; once the value is on disk in
    // the profile under the user's data folder, a hard stop cannot lose it.
    const profil = path.join(env.XDG_DATA_HOME, 'Velmora', 'QtWebEngine', 'Velmora');
    await asteapta('local storage pe disc', () => contine(profil, marcaj), 20000);
  });
}

// The named profile keeps the page's local storage across a restart.
async function verificaStocareaPastrata(display, env) {
  await cuVelmora(optiuni(display, env), async (client) => {
    await asteapta('document încărcat', () => evalueaza(client, "document.readyState === 'complete'"), 20000);
    assert.equal(await evalueaza(client, "localStorage.getItem('velmora-e2e')"), marcaj);
  });
}

const start = Date.now();
const pas = (nume) => console.log(`${nume}: ${((Date.now() - start) / 1000).toFixed(1)} s`);

async function principal() {
  verificaLiniaDeComanda();
  pas('linia de comandă');
  verificaCoajaCareNuPorneste();
  pas('fără ecran');
  const x = await pornesteXvfb();
  const { acasa, env } = acasaTemporara();
  deSters.push(acasa);
  try {
    await verificaFereastra(x.display, env);
    pas('fereastra');
    await verificaStocareaPastrata(x.display, env);
    pas('stocarea păstrată');
  } finally {
    x.proces.kill('SIGKILL');
  }
}

const limita = setTimeout(() => {
  console.error('e2e_fum: timp depășit');
  process.exit(1);
}, 100000);
try {
  await principal();
  console.log('e2e_fum: în regulă');
} catch (e) {
  console.error(e);
  process.exitCode = 1;
} finally {
  clearTimeout(limita);
  for (const d of deSters) fs.rmSync(d, { recursive: true, force: true });
}
