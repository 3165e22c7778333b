// Keeps the page asked for ("next") when the form is sent.
'use strict';
const form = document.getElementById('login-form');
const next = new URLSearchParams(location.search).get('next');
if (next) form.action = '/login?next=' + encodeURIComponent(next);
