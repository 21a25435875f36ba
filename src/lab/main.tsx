// The kit lab: every shared component in its states, on one page of the
// development server (/lab.html). `?only=<section>` draws one section alone,
// as the browser tests do.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { mountIconSprite } from './kit';
import { LabPage } from './LabPage';
import '../styles/app.css';
import './lab.css';

declare global {
  interface Window {
    /** What the page policy blocked since the lab started. */
    labCsp: string[];
  }
}

window.labCsp = [];
document.addEventListener('securitypolicyviolation', (e) => {
  window.labCsp.push(`${e.violatedDirective} ${e.blockedURI || 'inline'}`);
});

mountIconSprite();

const container = document.getElementById('lab');
if (!container) throw new Error('#lab missing from lab.html');

createRoot(container).render(
  <StrictMode>
    <LabPage only={new URLSearchParams(location.search).get('only')} />
  </StrictMode>,
);
