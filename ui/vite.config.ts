import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';

// The build output is compiled into the programs, so it must stay exactly the
// page, one script, one style sheet and the two images from public/: no code
// splitting, no inlined or emitted extras, no source maps.
export default defineConfig({
  base: './',
  plugins: [react()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    cssCodeSplit: false,
    modulePreload: { polyfill: false },
    sourcemap: false,
    reportCompressedSize: false,
  },
});
