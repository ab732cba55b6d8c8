// Shared set-up of the page tests: one headless Chromium, the built page on a static server and
// the fake native side.
import { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { pornesteServer } from './server.mjs';

const aici = dirname(fileURLToPath(import.meta.url));
const punteFalsa = readFileSync(join(aici, 'punte-falsa.js'), 'utf8').trim().replace(/;$/, '');

export const argumenteChromium = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
];

let browser;
let server;

before(async () => {
  server = await pornesteServer(join(aici, '..', 'dist'));
  browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: argumenteChromium });
});

after(async () => {
  await browser?.close();
  await server?.inchide();
});

export const stareConectat = {
  stare: 'conectat',
  server: 'http://127.0.0.1:7788',
  fragmente: 1234,
  nume_afisat: 'Velmora',
  agenti: [
    { id: 'velmora', nume: 'Velmora', descriere: 'Agentul de bază', disponibil: true },
    { id: 'cod', nume: 'Programator', descriere: 'Scrie și citește cod', disponibil: false },
  ],
  in_coada: 0,
};

const acum = () => new Date().toISOString();

export function conversatie(id, titlu, extra = {}) {
  return { id, titlu, agent: 'velmora', mod: 'aprobare', acces: 'citire', gandire: true, atinsa: acum(), ...extra };
}

// A signed-in user with two conversations and the service reachable.
export function raspunsuriImplicite() {
  return {
    Cont: { ok: 'ion' },
    Profil: { ok: { gata: true, nume: 'Ion Popescu' } },
    StareaCurenta: { ok: stareConectat },
    Poarta: { ok: { are_conturi: true } },
    Conversatii: { ok: [conversatie('c1', 'Backup pe NAS'), conversatie('c2', 'Rețeaua de acasă', { mod: 'auto' })] },
    Mesaje: { ok: [] },
    Setari: { ok: { server: 'http://10.0.0.7:8099' } },
    Surse: { ok: [] },
  };
}

// Opens the page with the fake native side; `raspunsuri` overrides the default answers.
export async function deschide({ raspunsuri = {}, timpi, agent, latime = 1380, inaltime = 880 } = {}) {
  const context = await browser.newContext({ viewport: { width: latime, height: inaltime } });
  const pagina = await context.newPage();
  pagina.setDefaultTimeout(10000);
  const erori = [];
  pagina.on('pageerror', (e) => erori.push(e));
  pagina.on('dialog', (d) => {
    erori.push(new Error('dialog: ' + d.message()));
    void d.dismiss();
  });
  await pagina.addInitScript(`(${punteFalsa})(${JSON.stringify({ raspunsuri: { ...raspunsuriImplicite(), ...raspunsuri }, timpi, agent })})`);
  await pagina.goto(server.adresa);
  pagina.erori = erori;
  pagina.inchide = async () => {
    await context.close();
    assert.deepEqual(erori.map(String), [], 'the page raised no error');
  };
  return pagina;
}

export function apeluri(pagina, operatie) {
  return pagina.evaluate((o) => window.__falsa.ale(o), operatie);
}

export function numar(pagina, operatie) {
  return pagina.evaluate((o) => window.__falsa.numar(o), operatie);
}

export function seteaza(pagina, operatie, raspuns) {
  return pagina.evaluate(([o, r]) => (window.__falsa.raspunsuri[o] = r), [operatie, raspuns]);
}

export function emite(pagina, nume, payload) {
  return pagina.evaluate(([n, p]) => window.__falsa.emite(n, p), [nume, payload]);
}

// Waits until `f` holds, polling; for conditions on the fake's records.
export async function asteaptaSa(f, mesaj = 'condiția', termen = 5000) {
  const final = Date.now() + termen;
  for (;;) {
    if (await f()) return;
    if (Date.now() > final) assert.fail('nu s-a împlinit: ' + mesaj);
    await new Promise((g) => setTimeout(g, 20));
  }
}

export { assert };
