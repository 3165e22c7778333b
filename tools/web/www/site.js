// The site overview: asks /api/site every few seconds and shows receivers,
// transmitters, alarms and the logging state; "No connection" as soon as the
// service or this server stops answering.
'use strict';
(() => {
  const $ = (id) => document.getElementById(id);
  let refreshMs = 3000;
  let timeZone;
  let shownLayout = '';

  function showConnection(connected, text) {
    const p = $('connection');
    p.textContent = connected ? 'Connected' : 'No connection';
    p.className = 'connection ' + (connected ? 'ok' : 'lost');
    if (text) p.append(Sondel.el('span', {class: 'detail', text: ' – ' + text}));
    document.body.classList.toggle('stale', !connected);
  }

  function transmitterRow(tx) {
    const alarmText = tx.alarm ? 'Alarm' : (tx.outOfRange ? 'Out of range' : 'None');
    const cells = [
      ['Channel', String(tx.channel), 'channel'],
      ['Transmitter', Sondel.el('a', {href: '/transmitter?serial=' + tx.serial, text: tx.name || ('#' + tx.serial)}), 'name'],
      ['Serial', String(tx.serial), 'serial'],
      ['Temperature', Sondel.number(tx.temperature, 1, '°C'), 'temperature'],
      ['Humidity', Sondel.number(tx.humidity, 1, '% RH'), 'humidity'],
      ['Other', tx.value === null ? '–' : Sondel.number(tx.value, 2, tx.unit), 'value'],
      ['State', tx.state + (tx.status && tx.status !== 'OK' ? ' (' + tx.status + ')' : ''), 'state'],
      ['Battery', Sondel.number(tx.battery, 2, 'V'), 'battery'],
      ['Signal', String(tx.signal), 'signal'],
      ['Alarm', alarmText, 'alarm'],
    ];
    const row = Sondel.el('tr', {'data-serial': tx.serial, class: tx.alarm ? 'in-alarm' : (tx.outOfRange ? 'out-of-range' : null)});
    cells.forEach(([label, content, cls], i) => {
      const empty = content === '–';  // a quantity it does not measure: left out on phones
      row.append(Sondel.el(i === 1 ? 'th' : 'td', {'data-label': label, class: empty ? cls + ' empty' : cls,
        scope: i === 1 ? 'row' : null}, content));
    });
    return row;
  }

  function receiverSection(rx) {
    const id = 'rx-' + rx.name.replace(/[^A-Za-z0-9_-]/g, '_');
    const table = Sondel.el('table', {class: 'readings'},
      Sondel.el('caption', {text: `Transmitters of ${rx.name}`}),
      Sondel.el('thead', {}, Sondel.el('tr', {}, ...['Channel', 'Transmitter', 'Serial', 'Temperature', 'Humidity',
        'Other', 'State', 'Battery', 'Signal', 'Alarm'].map((h) => Sondel.el('th', {scope: 'col', text: h})))),
      Sondel.el('tbody', {}, ...rx.transmitters.map(transmitterRow)));
    return Sondel.el('section', {class: 'card receiver', 'aria-labelledby': id, 'data-receiver': rx.name},
      Sondel.el('h2', {id, text: rx.name}),
      Sondel.el('p', {class: 'scan', text: `${rx.slots} channels · last scan ${Sondel.time(rx.scanTime, timeZone)}`}),
      Sondel.el('div', {class: 'table-wrap'}, table));
  }

  function show(site) {
    timeZone = site.timeZone;
    refreshMs = (site.refreshSeconds || 3) * 1000;
    showConnection(site.connected, site.connected ? null : (site.lastContact
      ? 'last values from ' + Sondel.time(site.lastContact, timeZone) : 'the logging service does not answer'));
    $('logging').textContent = site.logging === undefined ? '' : ('Logging: ' + (site.logging ? 'running' : 'stopped'));
    $('updated').textContent = 'Checked ' + Sondel.time(site.checked, timeZone);
    const alarms = $('alarms');
    alarms.replaceChildren(...(site.alarms || []).map((a) => Sondel.el('li', {text: a})));
    if (!alarms.children.length) alarms.append(Sondel.el('li', {class: 'none', text: 'No active alarms'}));
    // Rebuilt only when receivers or transmitters change, so keyboard focus
    // and reading position survive the refresh.
    const layout = JSON.stringify(site.receivers.map((r) => [r.name, r.transmitters.map((t) => [t.serial, t.name])]));
    if (layout !== shownLayout) {
      $('receivers').replaceChildren(...site.receivers.map(receiverSection));
      shownLayout = layout;
    } else {
      site.receivers.forEach((rx, i) => {
        const section = $('receivers').children[i];
        section.querySelector('.scan').textContent = receiverSection(rx).querySelector('.scan').textContent;
        for (const tx of rx.transmitters) {
          const row = section.querySelector(`tr[data-serial="${tx.serial}"]`);
          const fresh = transmitterRow(tx);
          row.className = fresh.className;
          [...fresh.cells].forEach((cell, c) => {
            if (c === 1) return;
            if (row.cells[c].textContent !== cell.textContent) row.cells[c].textContent = cell.textContent;
            row.cells[c].className = cell.className;
          });
        }
      });
    }
    $('status-report').textContent = (site.status || []).join('\n');
  }

  async function refresh() {
    try {
      show(await Sondel.getJson('/api/site'));
    } catch (e) {
      showConnection(false, e.message === 'Failed to fetch' ? 'the web server does not answer' : e.message);
    }
    setTimeout(refresh, refreshMs);
  }
  refresh();
})();
