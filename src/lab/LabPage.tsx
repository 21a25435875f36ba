import { SECTIONS } from './sections/index';

export function LabPage({ only }: { only: string | null }) {
  const shown = only ? SECTIONS.filter((s) => s.id === only) : SECTIONS;
  if (only && shown.length === 0) return <p role="alert">No lab section “{only}”.</p>;
  return (
    <main className="lab">
      {!only && (
        <nav className="lab-nav" aria-label="Sections">
          {SECTIONS.map((s) => (
            <a key={s.id} href={`?only=${s.id}`}>
              {s.title}
            </a>
          ))}
        </nav>
      )}
      {shown.map(({ id, title, Body }) => (
        <section key={id} className="lab-section" data-lab-section={id} aria-labelledby={`lab-${id}`}>
          <h2 id={`lab-${id}`}>{title}</h2>
          <Body />
        </section>
      ))}
    </main>
  );
}
