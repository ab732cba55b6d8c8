// Starting and stopping the real velmora under a private Xvfb, for the end-to-end tests.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import CDP from 'chrome-remote-interface';

export const bin = process.env.VELMORA_BIN ?? path.resolve('../../build/bin');
export const artefacte = process.env.VELMORA_ARTEFACTE ?? path.resolve('../../build/test-artifacts');

export function pauza(ms) {
  return new Promise((r) => setTimeout(r, ms));
}

// Polls `verifica` until it returns something truthy or the time is up.
export async function asteapta(descriere, verifica, termenMs) {
  const final = Date.now() + termenMs;
  let ultima;
  for (;;) {
    try {
      const r = await verifica();
      if (r) return r;
    } catch (e) {
      if (e.fatala) throw e;
      ultima = e;
    }
    if (Date.now() > final) {
      throw new Error(`timp depășit: ${descriere}${ultima ? ` (${ultima.message})` : ''}`);
    }
    await pauza(100);
  }
}

export function portLiber() {
  return new Promise((rezolva, respinge) => {
    const s = net.createServer();
    s.on('error', respinge);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => rezolva(port));
    });
  });
}

// Xvfb picks a free display itself and writes its number to fd 3.
export function pornesteXvfb() {
  return new Promise((rezolva, respinge) => {
    const x = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'], {
      stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
    });
    let text = '';
    let eroare = '';
    x.stderr.on('data', (d) => (eroare += d));
    x.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n')) rezolva({ proces: x, display: `:${text.trim()}` });
    });
    x.on('error', respinge);
    x.on('exit', (cod) => respinge(new Error(`Xvfb a ieșit (${cod}): ${eroare}`)));
  });
}

export function acasaTemporara() {
  const acasa = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-e2e-'));
  return {
    acasa,
    env: {
      HOME: acasa,
      XDG_CONFIG_HOME: path.join(acasa, 'config'),
      XDG_DATA_HOME: path.join(acasa, 'data'),
      XDG_CACHE_HOME: path.join(acasa, 'cache'),
      // No session bus: the credential store fails at once and the user's own keyring is
      // never touched.
      DBUS_SESSION_BUS_ADDRESS: `unix:path=${path.join(acasa, 'fara-bus')}`,
    },
  };
}

// Runs velmora (or another program of the bin folder) in its own process group, so that its web engine helpers end with it.
export async function pornesteVelmora({ display, env, argumente = [], program: nume = 'velmora' }) {
  const port = await portLiber();
  const copil = spawn(path.join(bin, nume), argumente, {
    detached: true,
    stdio: ['ignore', 'pipe', 'pipe'],
    env: {
      ...process.env,
      ...env,
      DISPLAY: display,
      QT_QPA_PLATFORM: 'xcb',
      QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
      QTWEBENGINE_DISABLE_SANDBOX: '1',
    },
  });
  let jurnal = '';
  copil.stdout.on('data', (d) => (jurnal += d));
  copil.stderr.on('data', (d) => (jurnal += d));
  let iesit = null;
  copil.on('exit', (cod, semnal) => (iesit = { cod, semnal }));
  const program = {
    copil,
    port,
    jurnal: () => jurnal,
    iesit: () => iesit,
    async opreste() {
      if (iesit) return;
      const terminat = new Promise((r) => copil.once('exit', r));
      try {
        process.kill(-copil.pid, 'SIGTERM');
      } catch {}
      const oprit = await Promise.race([terminat.then(() => true), pauza(3000).then(() => false)]);
      if (!oprit) {
        try {
          process.kill(-copil.pid, 'SIGKILL');
        } catch {}
        await terminat;
      }
    },
  };
  return program;
}

// The DevTools client of the embedded page, once the page is there.
export async function conecteaza(program, termenMs = 30000) {
  const tinta = await asteapta(
    'pagina velmora://app în DevTools',
    async () => {
      if (program.iesit()) {
        throw Object.assign(new Error(`velmora a ieșit: ${program.jurnal()}`), { fatala: true });
      }
      const tinte = await CDP.List({ host: '127.0.0.1', port: program.port });
      return tinte.find((t) => t.type === 'page' && t.url.startsWith('velmora://app/'));
    },
    termenMs,
  );
  return CDP({ host: '127.0.0.1', port: program.port, target: tinta });
}

// Evaluates an expression in the page, awaiting a promise; throws on a page exception.
export async function evalueaza(client, expresie) {
  const { result, exceptionDetails } = await client.Runtime.evaluate({
    expression: expresie,
    awaitPromise: true,
    returnByValue: true,
  });
  if (exceptionDetails) {
    throw new Error(exceptionDetails.exception?.description ?? exceptionDetails.text);
  }
  return result.value;
}

// Starts velmora, connects to its page, runs `fn(client, program)` and always stops it; a
// failure carries the program's own output.
export async function cuVelmora(optiuni, fn) {
  const program = await pornesteVelmora(optiuni);
  let client;
  try {
    client = await conecteaza(program);
    return await fn(client, program);
  } catch (e) {
    e.message += `\n--- ieșirea programului ---\n${program.jurnal()}`;
    throw e;
  } finally {
    await client?.close().catch(() => {});
    await program.opreste();
  }
}
