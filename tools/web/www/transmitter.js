// A transmitter of the site: its current reading, the chart of the last 24
// hours or of a chosen range from the site's data files, the range's figures
// and CSV, and the monthly report.
'use strict';
(() => {
  const $ = (id) => document.getElementById(id);
  const serial = new URLSearchParams(location.search).get('serial') || '';
  const api = '/api/transmitters/' + encodeURIComponent(serial);
  let timeZone;

  function setRange(from, to) {
    $('from').value = Sondel.localInput(from);
    $('to').value = Sondel.localInput(to);
  }

  async function showCurrent() {
    try {
      const site = await Sondel.getJson('/api/site');
      timeZone = site.timeZone;
      for (const rx of site.receivers) {
        const tx = rx.transmitters.find((t) => String(t.serial) === serial);
        if (!tx) continue;
        $('title').textContent = `${tx.name || 'Transmitter'} (${tx.serial})`;
        document.title = `${tx.name || tx.serial} – Sondel`;
        $('current').textContent = site.connected
          ? `Now: ${tx.reading || tx.state} · ${tx.state} · receiver ${rx.name}, channel ${tx.channel}`
          : 'No connection to the logging service';
        return;
      }
      $('current').textContent = 'This transmitter is not on a receiver of the site.';
    } catch (e) {
      $('current').textContent = 'No connection: ' + e.message;
    }
  }

  async function showChart() {
    const query = new URLSearchParams({from: $('from').value, to: $('to').value}).toString();
    $('csv-link').href = `${api}/csv?${query}`;
    $('chart-message').textContent = 'Loading…';
    try {
      const data = await Sondel.getJson(`${api}/chart?${query}`);
      const count = data.series.reduce((n, s) => n + (s.stats ? s.stats.count : 0), 0);
      $('chart-message').textContent = count ? '' : 'No readings in this range.';
      $('chart-caption').textContent = `${data.name || serial}, ${$('from').value.replace('T', ' ')} to ${$('to').value.replace('T', ' ')}: ` +
        `${data.times.length} minutes, gaps left open.`;
      SondelChart.draw($('chart'), data, timeZone);
      SondelChart.fillStats(document.querySelector('#stats tbody'), data);
      document.body.dataset.chartPoints = String(data.times.length);
    } catch (e) {
      $('chart-message').textContent = e.message;
    }
  }

  $('range-form').addEventListener('submit', (ev) => {
    ev.preventDefault();
    showChart();
  });
  $('last-day').addEventListener('click', () => {
    const now = new Date();
    setRange(new Date(now - 864e5), now);
    showChart();
  });
  $('this-month').addEventListener('click', () => {
    const now = new Date();
    setRange(new Date(now.getFullYear(), now.getMonth(), 1), new Date(now.getFullYear(), now.getMonth() + 1, 1));
    showChart();
  });

  $('report-form').addEventListener('submit', async (ev) => {
    ev.preventDefault();
    const [year, month] = $('report-month').value.split('-');
    $('report-message').textContent = 'Making the report…';
    try {
      const reply = await fetch(`${api}/report?year=${year}&month=${Number(month)}`, {credentials: 'same-origin'});
      if (!reply.ok) throw new Error((await reply.json().catch(() => ({}))).error || reply.statusText);
      const link = Sondel.el('a', {href: URL.createObjectURL(await reply.blob()), download: `report-${serial}-${year}-${month}.pdf`});
      document.body.append(link);
      link.click();
      link.remove();
      $('report-message').textContent = 'The report has been downloaded.';
    } catch (e) {
      $('report-message').textContent = e.message;
    }
  });

  const now = new Date();
  const last = new Date(now.getFullYear(), now.getMonth() - 1, 1);
  $('report-month').value = `${last.getFullYear()}-${String(last.getMonth() + 1).padStart(2, '0')}`;
  const params = new URLSearchParams(location.search);
  setRange(params.get('from') ? new Date(params.get('from')) : new Date(now - 864e5),
    params.get('to') ? new Date(params.get('to')) : now);
  showCurrent().then(showChart);
})();
