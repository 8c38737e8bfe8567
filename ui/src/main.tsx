import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { AppRoot } from './AppRoot';
import { formatCount } from './format';
import './styles.css';

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <AppRoot />
  </StrictMode>,
);

// The first count formatted makes the engine load its number formats, a
// stretch of its own: done while the page waits for its first choice, it is
// not added to the opening of a project.
setTimeout(() => formatCount(0), 0);
