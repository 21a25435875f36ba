// Lets `node --test tests/browser/` run the suite (Node 24 takes a folder
// argument as a module).
import './kit-lab.test.mjs';
