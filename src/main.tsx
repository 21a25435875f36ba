import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './styles/app.css';
import { mountIconSprite } from '@moravine/classroom-kit/components/index';
import { initI18n } from './i18n';

// Texts first: every screen looks its words up.
initI18n();
// The icons every screen draws refer into one sprite on the body.
mountIconSprite();

function App() {
  return (
    <main>
      <h1>Moravine Student</h1>
      <p>Đang khởi động…</p>
    </main>
  );
}

const container = document.getElementById('root');
if (!container) throw new Error('#root missing from index.html');

createRoot(container).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
