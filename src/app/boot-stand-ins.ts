// Start-up steps whose real pieces come with later work. Each one is named
// for what replaces it, so the entry module keeps its full order today.

/** Until the PDF pages of the board exist there is nothing to open them with. */
export function installPdfOpenerStandIn(): void {}
