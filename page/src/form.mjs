// Small pieces the settings panel's sections share.

// Fills a list with [value, label] pairs, the current value chosen.
export function fillSelect(doc, sel, pairs, current) {
  sel.textContent = '';
  for (const [v, l] of pairs) {
    const o = doc.createElement('option');
    o.value = v;
    o.textContent = l;
    if (String(v) === String(current)) o.selected = true;
    sel.appendChild(o);
  }
}
