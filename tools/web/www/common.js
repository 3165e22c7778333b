// Helpers every page shares: JSON from the API (to the login page when the
// session has ended), building elements, and number and time texts.
'use strict';

const Sondel = {
  async getJson(url) {
    const reply = await fetch(url, {credentials: 'same-origin', cache: 'no-store'});
    if (reply.status === 401) {
      location.href = '/login?next=' + encodeURIComponent(location.pathname + location.search);
      throw new Error('Your session has ended.');
    }
    const body = await reply.json().catch(() => ({}));
    if (!reply.ok) throw new Error(body.error || reply.statusText);
    return body;
  },

  // el('td', {class: 'x', text: 'y'}, child, ...)
  el(tag, attrs = {}, ...children) {
    const e = document.createElement(tag);
    for (const [k, v] of Object.entries(attrs)) {
      if (v === null || v === undefined || v === false) continue;
      if (k === 'text') e.textContent = v;
      else if (k === 'class') e.className = v;
      else e.setAttribute(k, v === true ? '' : v);
    }
    for (const c of children) if (c !== null && c !== undefined) e.append(c);
    return e;
  },

  number(v, decimals = 1, unit = '') {
    if (v === null || v === undefined || Number.isNaN(v)) return '–';
    return v.toFixed(decimals) + (unit ? '\u00a0' + unit : '');
  },

  // "2026-12-13 14:05" of an ISO time, in the given IANA time zone.
  time(iso, timeZone) {
    if (!iso) return '–';
    const d = new Date(iso);
    const parts = new Intl.DateTimeFormat('en-CA', {
      timeZone: timeZone || undefined, year: 'numeric', month: '2-digit', day: '2-digit',
      hour: '2-digit', minute: '2-digit', second: '2-digit', hourCycle: 'h23',
    }).formatToParts(d).reduce((o, p) => (o[p.type] = p.value, o), {});
    return `${parts.year}-${parts.month}-${parts.day} ${parts.hour}:${parts.minute}:${parts.second}`;
  },

  // "yyyy-MM-ddTHH:mm" of a Date in local time, for inputs and the API.
  localInput(d) {
    const p = (n) => String(n).padStart(2, '0');
    return `${d.getFullYear()}-${p(d.getMonth() + 1)}-${p(d.getDate())}T${p(d.getHours())}:${p(d.getMinutes())}`;
  },
};
