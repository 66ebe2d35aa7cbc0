// The client layer: one function per command. Pages import from here.
export { invoke } from './invoke';
export type { CommandArgs, FenwaraBridge } from './invoke';
export * from './core';
export * from './pickers';
export * from './buildings';
export * from './tenants';
export * from './rents';
export * from './works';
export * from './documents';
export * from './finance';
export * from './reporting';
export * from './admin';
