import { describe, expect, it, vi } from 'vitest';
import { laterRouter } from './navigation';

// An address bar whose pushes move the path, and a router with its own path.
function rig() {
  const host = { location: { pathname: '/' }, history: { pushState: vi.fn((_d: unknown, _u: string, url: string) => void (host.location.pathname = url)) } };
  const router = { state: { location: { pathname: '/dang-nhap' } }, navigate: vi.fn(() => Promise.resolve()) };
  return { host, router, nav: laterRouter(host) };
}

describe('laterRouter', () => {
  it('writes the address to the history before the router is made, where the router will read it', () => {
    const { host, router, nav } = rig();
    nav.go('/l/toan-6a');
    expect(host.history.pushState).toHaveBeenCalledWith(null, '', '/l/toan-6a');
    expect(nav.path()).toBe('/l/toan-6a');
    expect(router.navigate).not.toHaveBeenCalled();
  });

  it('navigates through the router once it is attached, and reads the path from it', () => {
    const { host, router, nav } = rig();
    nav.attach(router);
    expect(nav.path()).toBe('/dang-nhap');
    nav.go('/j');
    expect(router.navigate).toHaveBeenCalledWith({ to: '/j' });
    expect(host.history.pushState).not.toHaveBeenCalled();
  });
});
