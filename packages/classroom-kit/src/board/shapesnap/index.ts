export { editVertex, type EditOpts, type EditResult } from './edit';
export { polyFamily, type PolyFamily } from './family';
export { snapLoci, type Locus, type LociSnap } from './loci';
