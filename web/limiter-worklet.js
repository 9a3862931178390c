// The page's master limiter: the browser's whole mix passes through the desktop's limiter,
// compiled into a module of its own (mimicat-limiter.wasm, handed over as bytes), so no peak
// between samples leaves the page above -1 dBFS.
'use strict';

const QUANTUM = 128;

class MimicatLimiter extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const module = new WebAssembly.Module(options.processorOptions.wasm);
    // The module needs nothing from outside; whatever it names (an abort) does nothing here.
    const imports = {};
    for (const i of WebAssembly.Module.imports(module)) {
      imports[i.module] = imports[i.module] || {};
      if (i.kind === 'function') imports[i.module][i.name] = () => 0;
    }
    this.lib = new WebAssembly.Instance(module, imports).exports;
    if (this.lib._initialize) this.lib._initialize();
    this.at = this.lib.limiter_open(sampleRate, QUANTUM) / 4;
  }

  process(inputs, outputs) {
    const input = inputs[0], output = outputs[0];
    const frames = Math.min(output[0].length, QUANTUM);
    // A view made once: the module's memory never grows after it opened.
    if (!this.mem || this.mem.buffer !== this.lib.memory.buffer)
      this.mem = new Float32Array(this.lib.memory.buffer, this.at * 4, QUANTUM * 2);
    const mem = this.mem;
    const left = input && input[0], right = (input && input[1]) || left;
    for (let i = 0; i < frames; i++) {
      mem[2 * i] = left ? left[i] : 0;
      mem[2 * i + 1] = right ? right[i] : 0;
    }
    this.lib.limiter_process(frames);
    const outR = output[1] || output[0];
    for (let i = 0; i < frames; i++) {
      output[0][i] = mem[2 * i];
      outR[i] = mem[2 * i + 1];
    }
    return true;
  }
}

registerProcessor('mimicat-limiter', MimicatLimiter);
