// The road to another address for what runs before the mount (deep links, a
// lost session): the router is made with the mount, after the document has
// loaded. Until then the address is written to the history, where the router
// reads it as it starts; afterwards the router navigates.

export interface NavigatingRouter {
  readonly state: { readonly location: { readonly pathname: string } };
  navigate(options: { to: string }): unknown;
}

export interface LaterRouter {
  /** The path shown now. */
  path(): string;
  go(to: string): void;
  /** From here on, the router navigates. */
  attach(router: NavigatingRouter): void;
}

interface AddressHost {
  location: { readonly pathname: string };
  history: { pushState(data: unknown, unused: string, url: string): void };
}

export function laterRouter(host: AddressHost = window): LaterRouter {
  let router: NavigatingRouter | null = null;
  return {
    path: () => (router ? router.state.location.pathname : host.location.pathname),
    go(to) {
      if (router) void router.navigate({ to });
      else host.history.pushState(null, '', to);
    },
    attach(r) {
      router = r;
    },
  };
}
