// Calling a test-mode server's control API; imports nothing of the server.

export async function control<T = unknown>(server: { url: string }, path: string, body?: unknown, method?: string): Promise<T> {
  const res = await fetch(`${server.url}/__test/${path}`, {
    method: method ?? (body === undefined ? 'GET' : 'POST'),
    headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  if (!res.ok) throw new Error(`control ${path}: ${res.status} ${text}`);
  return JSON.parse(text) as T;
}

export const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
