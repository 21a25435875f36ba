import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { ApolloClient } from '@apollo/client';
import { BOARD, COMPLETE_BOARD_UPLOAD } from '../api';

const loaded = vi.hoisted(() => ({ images: [] as string[], pdf: [] as { url: string; thumb: boolean }[] }));
vi.mock('@moravine/classroom-kit/board/watch', () => ({ defaultImageLoad: async (url: string) => (loaded.images.push(url), { url }) }));
vi.mock('@moravine/classroom-kit/board/pdf/shared', () => ({ renderPdfPage: async (url: string, o: { thumb?: boolean }) => (loaded.pdf.push({ url, thumb: !!o.thumb }), { url }) }));

const { boardImageOptions } = await import('./room-images');

type Page = { id: string; backgroundUrl: string | null };

/** A school answering board reads (by board id; absent = the read fails) and asset completions. */
function school(boards: Record<string, Page[]>, assets: Record<string, string> = {}) {
  const reads: string[] = [];
  const client = {
    query: async ({ query, variables }: { query: unknown; variables: Record<string, string> }) => {
      if (query === BOARD) {
        reads.push(variables.id!);
        const pages = boards[variables.id!];
        if (!pages) throw new Error('network');
        return { data: { board: { id: variables.id, pages } } };
      }
      if (query === COMPLETE_BOARD_UPLOAD) return { data: { completeBoardUpload: assets[variables.assetId!] ?? null } };
      throw new Error('unexpected query');
    },
  } as unknown as ApolloClient;
  return { client, reads };
}

beforeEach(() => {
  loaded.images.length = 0;
  loaded.pdf.length = 0;
});

describe("a class board's page backgrounds", () => {
  const signed = 'https://store.test/ws-1?sig=a';
  it.each([
    {
      name: 'a page added during the lesson gets the address the board read now names',
      boards: { 'brd-class': [{ id: 'pg-new', backgroundUrl: signed }] },
      assets: {} as Record<string, string>,
      want: signed,
    },
    {
      name: "a page the board read does not name yet falls back to the asset's address",
      boards: { 'brd-class': [{ id: 'pg-old', backgroundUrl: null }] },
      assets: { 'ws-1': 'https://store.test/ws-1?sig=b' },
      want: 'https://store.test/ws-1?sig=b',
    },
    {
      name: "a failed board read falls back to the asset's address",
      boards: {} as Record<string, Page[]>,
      assets: { 'ws-1': 'https://store.test/ws-1?sig=c' },
      want: 'https://store.test/ws-1?sig=c',
    },
  ])('$name', async ({ boards, assets, want }) => {
    const { client, reads } = school(boards, assets);
    const o = boardImageOptions(client, 'brd-class');
    await o.loadImage(o.backgroundUrl('pg-new', 'ws-1'), null);
    expect(loaded.images).toEqual([want]);
    expect(reads).toEqual(['brd-class']);
  });

  it('asks the school again at every load, since signed addresses expire', async () => {
    const pages = [{ id: 'pg-new', backgroundUrl: 'https://store.test/1' }];
    const { client, reads } = school({ 'brd-class': pages });
    const o = boardImageOptions(client, 'brd-class');
    const marker = o.backgroundUrl('pg-new', 'ws-1');
    await o.loadImage(marker, null);
    pages[0]!.backgroundUrl = 'https://store.test/2';
    await o.loadImage(marker, null);
    expect(loaded.images).toEqual(['https://store.test/1', 'https://store.test/2']);
    expect(reads).toEqual(['brd-class', 'brd-class']);
  });

  it("reads a stage tab's own board for that tab's pages", async () => {
    const { client, reads } = school({ 'brd-tab': [{ id: 'pg-1', backgroundUrl: 'https://store.test/slide-1.png' }] });
    const o = boardImageOptions(client, 'brd-class');
    await o.loadImage(o.tabBackgroundUrl('brd-tab')('pg-1', 'as-1'), null);
    expect([reads, loaded.images]).toEqual([['brd-tab'], ['https://store.test/slide-1.png']]);
  });

  it('fails to load a page with neither an address nor an asset', async () => {
    const { client } = school({ 'brd-class': [{ id: 'pg-new', backgroundUrl: null }] });
    const o = boardImageOptions(client, 'brd-class');
    await expect(o.loadImage(o.backgroundUrl('pg-new', ''), null)).rejects.toThrow('background');
    expect(loaded.images).toEqual([]);
  });
});

describe("a class board's image loads", () => {
  const pdf = 'https://store.test/deck.pdf?sig=a#pdf-page=3';
  it.each([
    { name: 'an inserted photo loads from its completed address', url: (o: Opts) => o.assetUrl('as-9'), hint: null, images: ['https://store.test/as-9'], pdf: [] },
    { name: 'a plain address loads as it is', url: () => 'https://store.test/p.png', hint: null, images: ['https://store.test/p.png'], pdf: [] },
    { name: 'a PDF page on the board is drawn at full size', url: () => pdf, hint: null, images: [], pdf: [{ url: pdf, thumb: false }] },
    { name: 'a PDF page in the strip is drawn small', url: () => pdf, hint: 'thumb', images: [], pdf: [{ url: pdf, thumb: true }] },
    { name: 'a background whose address is a PDF page is drawn as one', url: (o: Opts) => o.backgroundUrl('pg-pdf', 'as-pdf'), hint: null, images: [], pdf: [{ url: pdf, thumb: false }] },
  ])('$name', async ({ url, hint, images, pdf: pdfs }) => {
    const { client } = school({ 'brd-class': [{ id: 'pg-pdf', backgroundUrl: pdf }] }, { 'as-9': 'https://store.test/as-9' });
    const o = boardImageOptions(client, 'brd-class');
    await o.loadImage(url(o), hint);
    expect([loaded.images, loaded.pdf]).toEqual([images, pdfs]);
  });
});

type Opts = ReturnType<typeof boardImageOptions>;
