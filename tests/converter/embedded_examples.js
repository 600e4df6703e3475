// Under node the tests have only their in-memory file system, where the sample files are embedded
// as /source/examples; the sample test finds them there as it finds them in the source tree.
Module['preRun'] = (Module['preRun'] || []).concat(() => {
  ENV['VESKAR_SOURCE_DIR'] = '/source';
});
