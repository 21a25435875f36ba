// The missing-image tile. Imported as '@moravine/classroom-kit/board/missing-image'.

export * from './missing-image/tile';
