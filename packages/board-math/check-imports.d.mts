export declare const MATH_EXPORTS: readonly string[];
