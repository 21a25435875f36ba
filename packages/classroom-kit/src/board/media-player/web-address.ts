// Which lesson web page may be framed: only a secure page of the outside
// world. The application's own origins (its page, the local asset server,
// its schemes) are refused: a framed page there would act as the app.

export interface FramePolicy {
  ownOrigins: readonly string[];
  ownSchemes: readonly string[];
  trustedPageOrigins: readonly string[];
}

export function webFrameAddress(address: string | null | undefined, policy: FramePolicy): string | null {
  if (!address) return null;
  let u: URL;
  try {
    u = new URL(address);
  } catch {
    return null;
  }
  if (policy.ownSchemes.includes(u.protocol)) return null;
  if (u.username !== '' || u.password !== '') return null;
  const origin = u.origin.toLowerCase();
  if (policy.ownOrigins.some((o) => o.toLowerCase() === origin)) return null;
  if (u.protocol === 'https:') return u.href;
  return u.protocol === 'http:' && policy.trustedPageOrigins.some((o) => o.toLowerCase() === origin) ? u.href : null;
}

/** The page's host for its label; empty when the address does not parse. */
export function hostOf(address: string | null | undefined): string {
  try {
    return new URL(address ?? '').hostname;
  } catch {
    return '';
  }
}
