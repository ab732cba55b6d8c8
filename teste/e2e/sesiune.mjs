// The connection and the session in the real window: the service restarted during a turn, and
// killed during one (either way the client reconnects, stays signed in and works again), and a
// session that expires (the client shows the sign-in overlay with the message that says so, and
// signing in again works).
import assert from 'node:assert/strict';
import path from 'node:path';
import { asteapta, pornesteServer, ruleaza } from './scena.mjs';

const stare = (acasa) => path.join(acasa, 'server-stare.json');

await ruleaza(
  'e2e_sesiune',
  async (r) => {
    await r.pornesteClientul();
    await r.inregistreaza();
    await r.conversatieNoua();
    await r.trimite('Prima întrebare');
    r.pas('prima tură');

    // --- the service stops during a turn and comes back on the same address ---
    await r.trimite('Lucrez mult\n/asteapta 60000', { asteaptaSfarsitul: false });
    await asteapta('tura în lucru', () => r.eval("!!document.querySelector('[aria-label=lucrează]')"), 10000);
    const oprit = await r.server.opreste('SIGTERM');
    assert.equal(oprit.cod, 0);
    // The turn ends: the service says so before it goes. While it is away the page cannot read
    // the profile and asks for a sign-in; the saved session is kept all the same.
    await r.asteaptaSfarsitulTurei(-1);
    await r.asteaptaText('Conectează-te la contul tău');
    await r.captura('fara-server', { ghid: false });
    r.pas('serviciul oprit');

    r.server = await pornesteServer({ port: r.server.port, stare: stare(r.acasa) });
    // Back without a password: the client reconnects and re-attaches the same session.
    await r.asteaptaIntrat('Ana Pop');
    await r.apasa('Prima întrebare', '.bara-laterala .titlu');
    await asteapta(
      'mesajele păstrate de serviciu',
      () => r.eval("[...document.querySelectorAll('.mesaj:not(.viu)')].map((m) => m.innerText).join('\\n').includes('Ai scris: Lucrez mult')"),
      10000,
    );
    await r.trimite('Merge din nou?');
    const ultimul = await r.eval("[...document.querySelectorAll('.mesaj:not(.viu)')].at(-1).innerText");
    assert.match(ultimul, /Ai scris: Merge din nou\?/);
    r.pas('reconectat după repornire');

    // --- the service dies during a turn, without a word to the client, and is started again ---
    await r.trimite('Iar lucrez\n/asteapta 60000', { asteaptaSfarsitul: false });
    await asteapta('tura în lucru', () => r.eval("document.querySelector('.mesaj.viu')?.textContent.includes('Ai scris: Iar lucrez')"), 10000);
    await r.server.opreste('SIGKILL');
    r.server = await pornesteServer({ port: r.server.port, stare: stare(r.acasa) });
    // No "inchis" will come for that turn: once re-attached, the composer is free again.
    await r.asteaptaSfarsitulTurei(-1);
    await r.asteaptaIntrat('Ana Pop');
    await r.trimite('După cădere?');
    const dupaCadere = await r.eval("[...document.querySelectorAll('.mesaj:not(.viu)')].at(-1).innerText");
    assert.match(dupaCadere, /Ai scris: După cădere\?/);
    r.pas('reconectat după cădere');

    // --- a session that expires: a service that keeps sessions for a few seconds ---
    await r.inchide();
    await r.server.opreste();
    // Long enough to register through the window on a busy machine.
    r.server = await pornesteServer({ durataSesiune: 10 });
    await r.pornesteClientul();
    await r.inregistreaza({ nume: 'Ion Ionescu', utilizator: 'ion', parola: 'parola-ion' });
    // Moving between tabs makes calls; the first one after the expiry is refused.
    let tab = 0;
    await asteapta(
      'mesajul de sesiune expirată',
      async () => {
        if (await r.eval("!!document.querySelector('[data-intrare] .mesaj-sesiune')")) return true;
        if (!(await r.eval("!!document.querySelector('[data-intrare]')"))) {
          await r.apasa(['Knowledge base', 'Conversații'][tab++ % 2]);
        }
        return false;
      },
      30000,
    );
    assert.equal(
      await r.eval("document.querySelector('[data-intrare] .mesaj-sesiune').textContent"),
      'Sesiunea a expirat. Conectează-te din nou.',
    );
    await r.captura('sesiune-expirata');
    await r.conecteaza('ion', 'parola-ion');
    await r.asteaptaIntrat('Ion Ionescu');
    assert.ok(!(await r.textPagina()).includes('Sesiunea a expirat.'));
    r.pas('sesiune expirată și reluată');
  },
  { server: (acasa) => ({ stare: stare(acasa) }) },
);
