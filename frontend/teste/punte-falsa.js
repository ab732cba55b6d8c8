// A fake native side for the page tests, installed before the page's scripts run. It records
// every call, answers from a table that tests may change at any time, and emits events.
// Answer forms: {ok: value} | {err: text} | {manual: true} | a list of these, used in turn
// (the last one repeats). Operations missing from the table answer null.
(configurare) => {
  const apeluri = [];
  let raspunde = () => {};
  let emite = () => {};
  const consumate = {};
  const falsa = {
    apeluri,
    raspunsuri: configurare.raspunsuri || {},
    manuale: [],
    emite(nume, payload) {
      emite(nume, typeof payload === 'string' ? payload : JSON.stringify(payload));
    },
    emiteBrut(nume, json) {
      emite(nume, json);
    },
    rezolva(id, ok, json) {
      raspunde(id, ok, json);
    },
    numar(operatie) {
      return apeluri.filter((a) => a.operatie === operatie).length;
    },
    ale(operatie) {
      return apeluri.filter((a) => a.operatie === operatie).map((a) => a.argumente);
    },
  };
  function alege(operatie) {
    const r = falsa.raspunsuri[operatie];
    if (!Array.isArray(r)) return r;
    const i = consumate[operatie] || 0;
    consumate[operatie] = i + 1;
    return r[Math.min(i, r.length - 1)];
  }
  window.__falsa = falsa;
  if (configurare.timpi) window.__velmoraTimpi = configurare.timpi;
  if (configurare.agent !== undefined) localStorage.setItem('agent', configurare.agent);
  window.__velmoraTransport = {
    cheama(id, operatie, argumenteJson) {
      const argumente = JSON.parse(argumenteJson);
      apeluri.push({ id, operatie, argumente });
      const r = alege(operatie);
      if (r && r.manual) {
        falsa.manuale.push({ id, operatie, argumente });
        return;
      }
      const intarziere = (r && r.dupa) || 0;
      setTimeout(() => {
        if (r && 'err' in r) raspunde(id, false, r.err);
        else if (r && 'brut' in r) raspunde(id, true, r.brut);
        else raspunde(id, true, JSON.stringify(r && 'ok' in r ? r.ok : null));
      }, intarziere);
    },
    laRaspuns(cb) {
      raspunde = cb;
    },
    laEveniment(cb) {
      emite = cb;
    },
  };
};
