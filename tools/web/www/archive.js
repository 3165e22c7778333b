// Every site of the archive: transmitters out of their limits, completeness
// of the day and of the month; a chart of any transmitter for a range.
'use strict';
(() => {
  const $ = (id) => document.getElementById(id);
  let chosen = null;  // {site, serial, name}

  function percent(v) { return v === undefined ? '–' : v.toFixed(1) + '\u00a0%'; }

  function siteSection(site, i) {
    const id = 'site-' + i;
    const rows = site.transmitters.map((tx) => {
      const t = tx.temperature || {};
      const h = tx.humidity || {};
      const button = Sondel.el('button', {type: 'button', class: 'secondary', text: 'Chart',
        'aria-label': `Chart of ${tx.name || tx.serial} at ${site.site}`});
      button.addEventListener('click', () => choose(site.site, tx));
      return Sondel.el('tr', {'data-serial': tx.serial, class: tx.outOfRange ? 'out-of-range' : null},
        Sondel.el('th', {scope: 'row', 'data-label': 'Transmitter', text: `${tx.name} (${tx.serial})`}),
        Sondel.el('td', {'data-label': 'Temperature', class: t.last === undefined ? 'empty' : null,
          text: Sondel.number(t.last, 1, t.unit || '')}),
        Sondel.el('td', {'data-label': 'Humidity', class: h.last === undefined ? 'empty' : null,
          text: Sondel.number(h.last, 1, h.unit || '')}),
        Sondel.el('td', {'data-label': 'Limits', text: tx.outOfRange ? 'Out of range' : 'Within'}),
        Sondel.el('td', {'data-label': 'Today', text: percent(tx.today)}),
        Sondel.el('td', {'data-label': 'Month', text: percent(tx.month)}),
        Sondel.el('td', {'data-label': 'Chart'}, button));
    });
    return Sondel.el('section', {class: 'card site', 'aria-labelledby': id, 'data-site': site.site},
      Sondel.el('h2', {id, text: site.site}),
      Sondel.el('p', {class: site.outOfRange ? 'summary warn' : 'summary',
        text: `${site.transmitters.length} transmitters · ${site.outOfRange} out of range · complete today ${percent(site.today)}, this month ${percent(site.month)}`}),
      Sondel.el('div', {class: 'table-wrap'}, Sondel.el('table', {class: 'readings'},
        Sondel.el('caption', {text: `Transmitters archived for ${site.site}`}),
        Sondel.el('thead', {}, Sondel.el('tr', {}, ...['Transmitter', 'Temperature', 'Humidity', 'Limits', 'Today',
          'Month', 'Chart'].map((h) => Sondel.el('th', {scope: 'col', text: h})))),
        Sondel.el('tbody', {}, ...rows))));
  }

  async function showOverview() {
    $('archive-message').textContent = 'Loading…';
    try {
      const data = await Sondel.getJson('/api/archive/overview?date=' + encodeURIComponent($('day').value));
      $('sites').replaceChildren(...data.sites.map(siteSection));
      $('archive-message').textContent = data.sites.length ? '' : 'The archive holds no readings for this month.';
    } catch (e) {
      $('archive-message').textContent = e.message;
    }
  }

  function setRange(from, to) {
    $('from').value = Sondel.localInput(from);
    $('to').value = Sondel.localInput(to);
  }

  function choose(site, tx) {
    chosen = {site, serial: tx.serial, name: tx.name};
    $('chart-section').hidden = false;
    $('chart-title').textContent = `${tx.name} (${tx.serial}) at ${site}`;
    const day = new Date($('day').value + 'T00:00');
    setRange(day, new Date(day.getFullYear(), day.getMonth(), day.getDate() + 1));
    showChart();
    $('chart-title').scrollIntoView();
  }

  async function showChart() {
    const query = new URLSearchParams({site: chosen.site, serial: chosen.serial, from: $('from').value, to: $('to').value}).toString();
    $('csv-link').href = '/api/archive/csv?' + query;
    $('chart-message').textContent = 'Loading…';
    try {
      const data = await Sondel.getJson('/api/archive/chart?' + query);
      const count = data.series.reduce((n, s) => n + (s.stats ? s.stats.count : 0), 0);
      $('chart-message').textContent = count ? '' : 'No readings in this range.';
      $('chart-caption').textContent = `${chosen.name}, ${data.times.length} minutes; gaps are left open.`;
      SondelChart.draw($('chart'), data);
      SondelChart.fillStats(document.querySelector('#stats tbody'), data);
    } catch (e) {
      $('chart-message').textContent = e.message;
    }
  }

  $('day-form').addEventListener('submit', (ev) => { ev.preventDefault(); showOverview(); });
  $('range-form').addEventListener('submit', (ev) => { ev.preventDefault(); showChart(); });
  $('whole-month').addEventListener('click', () => {
    const d = new Date($('from').value);
    setRange(new Date(d.getFullYear(), d.getMonth(), 1), new Date(d.getFullYear(), d.getMonth() + 1, 1));
    showChart();
  });
  $('day').value = Sondel.localInput(new Date()).slice(0, 10);
  showOverview();
})();
