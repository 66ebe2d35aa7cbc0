/** Fades the boot splash out and removes it once the fade is over. */
export function hideBootSplash(doc: Document = document): void {
  const splash = doc.getElementById('boot-splash');
  if (!splash) return;
  splash.classList.add('is-hidden');
  window.setTimeout(() => splash.remove(), 260);
}
