// What the end-to-end scenarios share: the stand-in service on a loopback port, the real
// velmora under a private Xvfb with a private home, and a user's hands on its window (clicks
// and keys sent as real input events over the DevTools protocol).
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {
  acasaTemporara,
  artefacte,
  asteapta,
  bin,
  conecteaza,
  evalueaza,
  portLiber,
  pornesteVelmora,
  pornesteXvfb,
} from './program.mjs';

export { asteapta, evalueaza };

export const dosarCapturi = path.join(artefacte, 'e2e');
// With VELMORA_CAPTURI set to a folder, the screenshots named for the guide are copied there too.
const dosarGhid = process.env.VELMORA_CAPTURI ?? '';

// The stand-in service; `optiuni.stare` and `optiuni.durataSesiune` map to its options.
export async function pornesteServer({ port, stare, durataSesiune } = {}) {
  port ??= await portLiber();
  const argumente = ['--adresa', `127.0.0.1:${port}`];
  if (stare) argumente.push('--stare', stare);
  if (durataSesiune) argumente.push('--durata-sesiune', String(durataSesiune));
  const copil = spawn(path.join(bin, 'velmora-server'), argumente, { stdio: ['ignore', 'pipe', 'pipe'] });
  let jurnal = '';
  let iesit = null;
  copil.stdout.on('data', (d) => (jurnal += d));
  copil.stderr.on('data', (d) => (jurnal += d));
  copil.on('exit', (cod, semnal) => (iesit = { cod, semnal }));
  await asteapta(
    'velmora-server ascultă',
    () => {
      if (iesit) throw Object.assign(new Error(`velmora-server a ieșit: ${jurnal}`), { fatala: true });
      return jurnal.includes('ascultă pe');
    },
    10000,
  );
  return {
    port,
    adresa: `http://127.0.0.1:${port}`,
    jurnal: () => jurnal,
    async opreste(semnal = 'SIGTERM') {
      if (iesit) return iesit;
      const terminat = new Promise((r) => copil.once('exit', (cod, s) => r({ cod, semnal: s })));
      copil.kill(semnal);
      return terminat;
    },
  };
}

// One run: Xvfb, a private home, the service (its options, or a function of the home that
// gives them); `fn(r)` drives it; everything is stopped after.
export async function ruleaza(nume, fn, { limitaMs = 150000, server = {} } = {}) {
  const start = Date.now();
  const limita = setTimeout(() => {
    console.error(`${nume}: timp depășit`);
    process.exit(1);
  }, limitaMs);
  const x = await pornesteXvfb();
  const { acasa, env } = acasaTemporara();
  const r = new Rulare({ nume, display: x.display, acasa, env, start });
  try {
    r.server = await pornesteServer(typeof server === 'function' ? server(acasa) : server);
    await fn(r);
    console.log(`${nume}: în regulă (${((Date.now() - start) / 1000).toFixed(1)} s)`);
  } catch (e) {
    await r.captura(`${nume}-esec`, { ghid: false }).catch(() => {});
    e.message += `\n--- velmora ---\n${r.program?.jurnal() ?? ''}\n--- server ---\n${r.server?.jurnal() ?? ''}`;
    console.error(e);
    process.exitCode = 1;
  } finally {
    clearTimeout(limita);
    await r.inchide();
    await r.server?.opreste().catch(() => {});
    x.proces.kill('SIGKILL');
    fs.rmSync(acasa, { recursive: true, force: true });
  }
}

class Rulare {
  constructor({ nume, display, acasa, env, start }) {
    Object.assign(this, { nume, display, acasa, env, start });
    this.server = null;
    this.program = null;
    this.client = null;
  }

  pas(text) {
    console.log(`${this.nume}: ${text} (${((Date.now() - this.start) / 1000).toFixed(1)} s)`);
  }

  // Starts velmora against the service (or `adrese`) and waits for the page's bridge.
  async pornesteClientul(adrese = this.server.adresa) {
    this.program = await pornesteVelmora({ display: this.display, env: this.env, argumente: ['-server', adrese] });
    this.client = await conecteaza(this.program);
    await this.client.Page.enable();
    await asteapta('punte și pagină', () => this.eval("!!window.velmoraPunte && !!document.querySelector('.cadru')"), 30000);
    return this;
  }

  async inchide() {
    await this.client?.close().catch(() => {});
    this.client = null;
    await this.program?.opreste();
    this.program = null;
  }

  eval(expresie) {
    return evalueaza(this.client, expresie);
  }

  textPagina() {
    return this.eval('document.body.innerText');
  }

  async asteaptaText(text, termenMs = 15000) {
    await asteapta(`textul „${text}”`, async () => (await this.textPagina()).includes(text), termenMs);
  }

  async asteaptaFaraText(text, termenMs = 15000) {
    await asteapta(`să dispară „${text}”`, async () => !(await this.textPagina()).includes(text), termenMs);
  }

  // The centre of the first visible element that matches `selector` and whose text, title,
  // aria-label or placeholder is `text` (any when `text` is null), scrolled into view.
  async centru(selector, text = null, termenMs = 15000) {
    const cauta = `(() => {
      const t = ${JSON.stringify(text)};
      const e = [...document.querySelectorAll(${JSON.stringify(selector)})].find((e) => {
        const r = e.getBoundingClientRect();
        if (r.width === 0 || r.height === 0) return false;
        if (t === null) return true;
        return [e.textContent.trim(), e.title, e.getAttribute('aria-label'), e.placeholder].includes(t);
      });
      if (!e) return null;
      e.scrollIntoView({ block: 'center', inline: 'center' });
      const r = e.getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2, dezactivat: !!e.disabled };
    })()`;
    return asteapta(`${selector} „${text ?? ''}”`, () => this.eval(cauta), termenMs);
  }

  async clicLa({ x, y }) {
    const I = this.client.Input;
    await I.dispatchMouseEvent({ type: 'mouseMoved', x, y });
    await I.dispatchMouseEvent({ type: 'mousePressed', x, y, button: 'left', clickCount: 1 });
    await I.dispatchMouseEvent({ type: 'mouseReleased', x, y, button: 'left', clickCount: 1 });
  }

  // Clicks an enabled button (waiting for it to become enabled).
  async apasa(text, selector = 'button') {
    const c = await asteapta(
      `butonul „${text}” activ`,
      async () => {
        const c = await this.centru(selector, text);
        return c.dezactivat ? null : c;
      },
      15000,
    );
    await this.clicLa(c);
  }

  // Clicks the field (found by its label's text, or by placeholder) and types into it.
  async completeaza(eticheta, text) {
    const c = await asteapta(`câmpul „${eticheta}”`, () =>
      this.eval(`(() => {
        const t = ${JSON.stringify(eticheta)};
        const camp = [...document.querySelectorAll('label')]
          .filter((l) => l.getBoundingClientRect().width > 0)
          .find((l) => l.querySelector('span')?.textContent.trim() === t)
          ?.querySelector('input, textarea')
          ?? [...document.querySelectorAll('input, textarea')]
            .find((e) => e.getBoundingClientRect().width > 0 && (e.placeholder === t || e.getAttribute('aria-label') === t));
        if (!camp) return null;
        camp.scrollIntoView({ block: 'center' });
        const r = camp.getBoundingClientRect();
        return { x: r.left + Math.min(r.width / 2, 40), y: r.top + r.height / 2 };
      })()`),
    15000);
    await this.clicLa(c);
    // Typing then replaces what the field held, as after a select-all.
    await this.eval('document.activeElement.select(), true');
    await this.client.Input.insertText({ text });
  }

  static #taste = {
    Enter: { code: 'Enter', windowsVirtualKeyCode: 13, text: '\r' },
    Escape: { code: 'Escape', windowsVirtualKeyCode: 27 },
  };

  // A key with modifiers (2 = Control, 8 = Shift).
  async tasta(key, modifiers = 0) {
    const k = Rulare.#taste[key];
    const text = modifiers ? undefined : k.text;
    await this.client.Input.dispatchKeyEvent({ type: 'keyDown', key, modifiers, ...k, text });
    await this.client.Input.dispatchKeyEvent({ type: 'keyUp', key, modifiers, code: k.code, windowsVirtualKeyCode: k.windowsVirtualKeyCode });
  }

  // A screenshot among the test artifacts; `ghid` false keeps it out of the guide's images.
  async captura(nume, { ghid = true } = {}) {
    if (!this.client) return;
    const { data } = await this.client.Page.captureScreenshot({ format: 'png' });
    fs.mkdirSync(dosarCapturi, { recursive: true });
    fs.writeFileSync(path.join(dosarCapturi, `${nume}.png`), Buffer.from(data, 'base64'));
    if (dosarGhid && ghid) {
      fs.mkdirSync(dosarGhid, { recursive: true });
      fs.writeFileSync(path.join(dosarGhid, `${nume}.png`), Buffer.from(data, 'base64'));
    }
  }

  // --- steps that several scenarios take ---

  async inregistreaza({ nume = 'Ana Pop', utilizator = 'ana', parola = 'parola-buna' } = {}) {
    await this.asteaptaText('Hai să-ți facem un cont');
    await this.completeaza('Cum te cheamă', nume);
    await this.completeaza('Utilizator', utilizator);
    await this.completeaza('Parolă', parola);
    await this.completeaza('Parola încă o dată', parola);
    await this.apasa('Mai departe');
    await this.completeaza('Cine ești', 'contabilă la o firmă mică');
    await this.completeaza('Cu ce te ocupi', 'țin evidența facturilor');
    await this.apasa('Mai departe');
    await this.completeaza('Ce reguli să respecte, câte una pe rând', 'răspunde-mi scurt');
    await this.apasa('Gata, intră');
    await this.asteaptaIntrat(nume);
  }

  async conecteaza(utilizator, parola) {
    await this.asteaptaText('Conectează-te la contul tău');
    await this.completeaza('Utilizator', utilizator);
    await this.completeaza('Parolă', parola);
    await this.apasa('Intră');
  }

  // Signed in: the overlay is gone and the header shows the profile's name and "Ieși".
  async asteaptaIntrat(nume) {
    await asteapta(
      'ecranul principal',
      () =>
        this.eval(`!document.querySelector('[data-intrare]')
          && document.querySelector('.antet .nume')?.textContent === ${JSON.stringify(nume)}
          && [...document.querySelectorAll('.antet button')].some((b) => b.textContent.trim() === 'Ieși')`),
      20000,
    );
  }

  async conversatieNoua() {
    const inainte = await this.eval("document.querySelectorAll('.bara-laterala .rand').length");
    await this.apasa('Conversație nouă');
    await asteapta(
      'conversația nouă deschisă',
      () => this.eval(`document.querySelectorAll('.bara-laterala .rand').length === ${inainte + 1} && !!document.querySelector('.compozitor textarea')`),
      15000,
    );
  }

  // Types a message in the composer, sends it with Enter and waits for the turn to end.
  async trimite(text, { asteaptaSfarsitul = true } = {}) {
    const mesaje = await this.eval("document.querySelectorAll('.mesaj:not(.viu)').length");
    await this.completeaza('Mesaj', text);
    await this.tasta('Enter');
    // The message shows at once, before the service answers.
    await asteapta('trimis', () => this.eval(`document.querySelectorAll('.mesaj:not(.viu)').length > ${mesaje}`), 10000);
    if (asteaptaSfarsitul) await this.asteaptaSfarsitulTurei(mesaje);
  }

  async asteaptaSfarsitulTurei(mesajeInainte = 0, termenMs = 20000) {
    await asteapta(
      'sfârșitul turei',
      () =>
        this.eval(`!document.querySelector('.mesaj.viu')
          && !document.querySelector('.compozitor textarea').disabled
          && document.querySelectorAll('.mesaj:not(.viu)').length > ${mesajeInainte}`),
      termenMs,
    );
  }

  // The approval prompt, once shown: its texts.
  async asteaptaAprobarea() {
    return asteapta(
      'fereastra de aprobare',
      () =>
        this.eval(`(() => {
          const f = document.querySelector('.fereastra[role=dialog]');
          if (!f) return null;
          return {
            titlu: f.querySelector('h2').textContent,
            explicatie: f.querySelector('#aprobare-explicatie').textContent.trim(),
            tinta: f.querySelector('.tinta').textContent,
            modificari: f.querySelector('.modificari')?.textContent.replace(/\\s+/g, ' ').trim() ?? null,
            diff: [...f.querySelectorAll('.diff .rand')].map((r) => ({
              fel: ['adaugat', 'sters'].find((c) => r.classList.contains(c)) ?? 'neschimbat',
              text: r.textContent,
            })),
            folder: f.querySelector('.automat .mono')?.textContent ?? null,
          };
        })()`),
      20000,
    );
  }

  async asteaptaFaraAprobare() {
    await asteapta('fereastra de aprobare închisă', () => this.eval("!document.querySelector('.fereastra[role=dialog]')"), 10000);
  }

  // Counts the approval events the page receives from now on.
  async numaraAprobarile() {
    await this.eval(`(() => {
      window.__aprobari = 0;
      window.velmoraPunte.asculta('velmora:aprobare', () => { window.__aprobari += 1; });
      return true;
    })()`);
    return () => this.eval('window.__aprobari');
  }

  // The result texts of the tool blocks of the stored messages, opening each block first.
  async rezultateUnelte() {
    const n = await this.eval("document.querySelectorAll('.mesaj:not(.viu) details.unealta').length");
    for (let i = 0; i < n; i++) {
      const deschis = await this.eval(`document.querySelectorAll('.mesaj:not(.viu) details.unealta')[${i}].open`);
      if (deschis) continue;
      const c = await this.eval(`(() => {
        const s = document.querySelectorAll('.mesaj:not(.viu) details.unealta')[${i}].querySelector('summary');
        s.scrollIntoView({ block: 'center' });
        const r = s.getBoundingClientRect();
        return { x: r.left + 20, y: r.top + r.height / 2 };
      })()`);
      await this.clicLa(c);
      await asteapta('bloc deschis', () => this.eval(`document.querySelectorAll('.mesaj:not(.viu) details.unealta')[${i}].open`), 5000);
    }
    return this.eval(`[...document.querySelectorAll('.mesaj:not(.viu) details.unealta')].map((d) => ({
      eticheta: d.querySelector('.nume-unealta').textContent,
      rezultat: d.querySelector('.rezultat').innerText,
    }))`);
  }
}
