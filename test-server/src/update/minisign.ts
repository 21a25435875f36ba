// Minisign keys and signatures on Node's Ed25519, for the release archives
// the update server offers. Keys are made at test time; none is committed.

import { createHash, createPrivateKey, createPublicKey, generateKeyPairSync, sign, type KeyObject } from 'node:crypto';
import { randomBytes } from 'node:crypto';

export interface SigningKey {
  /** 8 bytes, as the key and the signatures carry it. */
  keyId: Buffer;
  /** The 32 raw bytes of the Ed25519 public key. */
  publicKey: Buffer;
  privateKey: KeyObject;
}

export function generateSigningKey(): SigningKey {
  const { privateKey } = generateKeyPairSync('ed25519');
  return keyFrom(privateKey, randomBytes(8));
}

function keyFrom(privateKey: KeyObject, keyId: Buffer): SigningKey {
  const jwk = createPublicKey(privateKey).export({ format: 'jwk' });
  return { keyId, publicKey: Buffer.from(jwk.x!, 'base64url'), privateKey };
}

/** Minisign shows the key id as the little-endian 64-bit number in hex. */
export function keyIdText(keyId: Buffer): string {
  return Buffer.from(keyId).reverse().toString('hex').toUpperCase();
}

/** The public key file: its comment line and the base64 of "Ed", key id and key. */
export function publicKeyFile(key: SigningKey): string {
  const line = Buffer.concat([Buffer.from('Ed'), key.keyId, key.publicKey]).toString('base64');
  return `untrusted comment: minisign public key ${keyIdText(key.keyId)}\n${line}\n`;
}

/** What the client is built with: the base64 of the public key file (152 characters). */
export function pubkeySetting(key: SigningKey): string {
  return Buffer.from(publicKeyFile(key)).toString('base64');
}

export interface SignOptions {
  trustedComment: string;
  /** "ED" signs the BLAKE2b-512 hash of the file (minisign's default); "Ed" the file itself. */
  algorithm?: 'ED' | 'Ed';
  /** Another key id in the signature than the key's own. */
  keyId?: Buffer;
  /** Spoils the global signature (over signature and trusted comment). */
  badGlobal?: boolean;
}

/** The signature file of `data`. */
export function signatureFile(data: Uint8Array, key: SigningKey, opts: SignOptions): string {
  if (/[\r\n]/.test(opts.trustedComment)) throw new Error('a trusted comment is one line');
  const algorithm = opts.algorithm ?? 'ED';
  const message = algorithm === 'ED' ? createHash('blake2b512').update(data).digest() : Buffer.from(data);
  const signature = sign(null, message, key.privateKey);
  const comment = Buffer.from(opts.trustedComment, 'utf8');
  const global = sign(null, Buffer.concat([signature, comment]), key.privateKey);
  if (opts.badGlobal) global[0]! ^= 0x01;
  const line = Buffer.concat([Buffer.from(algorithm), opts.keyId ?? key.keyId, signature]).toString('base64');
  return (
    `untrusted comment: signature from minisign secret key\n${line}\n` +
    `trusted comment: ${opts.trustedComment}\n${global.toString('base64')}\n`
  );
}

/** The manifest's `signature`: the base64 of the signature file. */
export function signatureSetting(file: string): string {
  return Buffer.from(file).toString('base64');
}

// A key file of our own for a test build: the client is built with `pubkey`,
// the test server signs with the rest. It is a test key, kept beside the build.
export interface KeyFile {
  keyId: string;
  secretKey: string;
  pubkey: string;
}

export function keyFileOf(key: SigningKey): KeyFile {
  return {
    keyId: key.keyId.toString('hex'),
    secretKey: key.privateKey.export({ format: 'der', type: 'pkcs8' }).toString('base64'),
    pubkey: pubkeySetting(key),
  };
}

export function keyFromFile(file: KeyFile): SigningKey {
  const keyId = Buffer.from(file.keyId, 'hex');
  if (keyId.length !== 8) throw new Error('keyId must be 8 bytes in hex');
  const privateKey = createPrivateKey({ key: Buffer.from(file.secretKey, 'base64'), format: 'der', type: 'pkcs8' });
  if (privateKey.asymmetricKeyType !== 'ed25519') throw new Error('secretKey is not an Ed25519 key');
  return keyFrom(privateKey, keyId);
}
