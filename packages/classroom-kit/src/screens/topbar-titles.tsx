// The titles of the class in the top bar of the screens before class: the
// subject and class over the line under it, each on one line with its whole
// text on hover. `screen` is the class prefix of the screen they stand in.

export function TopbarTitles({ screen, subject, sub }: { screen: 'dc' | 'wr'; subject: string; sub: string }) {
  return (
    <div className="kit-topbar-titles">
      <p className={`${screen}-subject kit-topbar-title truncate`} title={subject || undefined}>
        {subject}
      </p>
      <p className={`${screen}-sub kit-topbar-sub truncate`} title={sub || undefined}>
        {sub}
      </p>
    </div>
  );
}
