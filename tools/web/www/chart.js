// Draws a series JSON of the API ({times, series: [{key, label, values,
// stats}]}) with uPlot: null values are gaps and break the line; humidity
// gets its own axis on the right. Fills the figures table beside it.
'use strict';

const SondelChart = {
  colors: {temperature: '#b3261e', humidity: '#1f5fa8', pressure: '#5b3a8c', voltage: '#2e6b30'},
  plot: null,

  draw(container, data, timeZone) {
    if (this.plot) this.plot.destroy();
    container.replaceChildren();
    const scales = {x: {time: true}};
    const axes = [{stroke: '#222', grid: {stroke: '#ddd'}}];
    const series = [{}];
    const columns = [data.times];
    data.series.forEach((s, i) => {
      const scale = s.key === 'humidity' ? '%' : 'v';
      if (!scales[scale]) {
        scales[scale] = {auto: true};
        axes.push({scale, label: s.label, stroke: '#222', grid: {show: scale === 'v', stroke: '#ddd'},
          side: scale === '%' ? 1 : 3, size: 60});
      }
      series.push({label: s.label, scale, stroke: this.colors[s.key] || '#333', width: 1.5, spanGaps: false,
        points: {show: false}, value: (u, v) => (v === null || v === undefined ? '–' : v.toFixed(2))});
      columns.push(s.values);
    });
    const width = Math.max(280, container.clientWidth);
    const opts = {
      width, height: Math.min(420, Math.max(240, Math.round(width * 0.5))),
      scales, axes, series,
      tzDate: timeZone ? (ts) => uPlot.tzDate(new Date(ts * 1e3), timeZone) : undefined,
      legend: {live: true},
      cursor: {drag: {x: true, y: false}},
    };
    this.plot = new uPlot(opts, columns, container);
    if (!this.observer) {
      this.observer = new ResizeObserver(() => {
        if (!this.plot) return;
        const w = Math.max(280, container.clientWidth);
        this.plot.setSize({width: w, height: Math.min(420, Math.max(240, Math.round(w * 0.5)))});
      });
      this.observer.observe(container);
    }
  },

  fillStats(tbody, data) {
    tbody.replaceChildren(...data.series.map((s) => {
      const unit = s.key === 'humidity' ? '% RH' : '';
      const st = s.stats || {};
      return Sondel.el('tr', {'data-key': s.key},
        Sondel.el('th', {scope: 'row', text: s.label}),
        Sondel.el('td', {text: Sondel.number(st.min, 2, unit)}),
        Sondel.el('td', {text: Sondel.number(st.max, 2, unit)}),
        Sondel.el('td', {text: Sondel.number(st.mean, 2, unit)}),
        Sondel.el('td', {text: st.mkt === undefined ? '–' : Sondel.number(st.mkt, 2)}),
        Sondel.el('td', {text: String(st.count || 0)}));
    }));
  },
};
