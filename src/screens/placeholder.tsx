// Stands in for a screen that is not built yet, naming its route so a tester
// can tell where the router went.

export function PlaceholderScreen({ route }: { route: string }) {
  return (
    <main data-placeholder={route}>
      <h1>{route}</h1>
    </main>
  );
}
