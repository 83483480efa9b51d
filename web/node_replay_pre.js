// The Node replay reads its own .wasm: a missing or damaged one is one line
// naming it and status 1, where the loader would throw with its whole
// minified source.
Module['instantiateWasm'] = (imports, receiveInstance) => {
  const file = require('path').join(__dirname, 'gorimon-replay.wasm');  // OUTPUT_NAME in web/CMakeLists.txt
  const stop = (what) => {
    process.stderr.write('gorimon: ' + what + '; rebuild or reinstall\n');
    process.exit(1);
  };
  let bytes;
  try {
    bytes = require('fs').readFileSync(file);
  } catch (e) {
    stop(e.code === 'ENOENT' ? file + ' is missing' : 'cannot read ' + file + ': ' + e.message);
  }
  let instance;
  try {
    instance = new WebAssembly.Instance(new WebAssembly.Module(bytes), imports);
  } catch (e) {
    stop(file + ' is damaged: ' + e.message.replace(/^WebAssembly\.\w+\(\): /, ''));
  }
  receiveInstance(instance);
  return instance.exports;
};
