import { defineConfig } from 'vite';
import { svelte } from '@sveltejs/vite-plugin-svelte';

// The page is served from velmora://app/ by the window shell: relative asset paths keep it
// independent of the scheme, and the build targets the Chromium that Qt WebEngine 6.4 ships.
export default defineConfig({
  base: './',
  plugins: [svelte()],
  build: {
    target: 'chrome102',
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
  },
  test: {
    include: ['src/**/*.test.ts'],
    environment: 'node',
  },
});
