function sorvane_build(outdir)
  % SORVANE_BUILD  Build the sorvane plug-ins with MATLAB's or Octave's mex.
  %   sorvane_build(outdir) compiles sorvane, sorvane_floor, sorvane_gmi,
  %   sorvane_rates, sorvane_mmse and sorvane_seed from the sources beside this file into the folder outdir (created if
  %   needed; default: the toolbox folder beside this file), with the
  %   flags every build of sorvane uses: C++17, -O2 and -ffp-contract=off
  %   (no fused multiply-add, so that each step is one rounded double
  %   operation), and -mavx2 -mfma on the AVX2+FMA file alone, which the
  %   plug-ins enter only on CPUs that have both, after checking that the
  %   platform's exp is the variant it reproduces. On a CPU without x86 instructions
  %   (Apple silicon, ARM Linux) the x86 files are left out and the plug-ins
  %   use their portable path.
  %
  %   GNU Octave: builds .mex files with mkoctfile --mex, against Octave's
  %   headers. Tested in our CI, where the result is compared bit for bit
  %   with the CMake build.
  %
  %   MATLAB (R2018a or newer, with a supported C++ compiler set up by
  %   "mex -setup C++": GCC on Linux, MinGW-w64 on Windows, Xcode's clang on
  %   macOS): builds with mex -R2017b, the separate complex storage that the
  %   plug-ins read, adding the flags above to CXXFLAGS. MATLAB is not
  %   available to our CI: this branch uses only what the mex documentation
  %   states and has not been run by us.
  %
  %   See also sorvane, sorvane_floor, sorvane_gmi, sorvane_rates, sorvane_mmse, sorvane_seed.
  root = fileparts(mfilename('fullpath'));
  if nargin < 1 || isempty(outdir)
    outdir = fullfile(root, 'toolbox');
  end
  if ~exist(outdir, 'dir')
    mkdir(outdir);
  end
  is_octave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
  x86 = is_x86();

  core = {'core/call_checks.cpp', 'core/complex_rows.cpp', 'core/console.cpp', 'core/errors.cpp', ...
          'core/memory_plan.cpp', ...
          'core/received_table.cpp'};
  noise = {'noise/noise_source.cpp', 'noise/gauss_hermite.cpp'};
  simd = {'simd/dispatch/simd_path.cpp', 'simd/dispatch/engines.cpp', 'simd/exp/self_check.cpp', ...
          'simd/engine/packed_table.cpp', 'simd/culling/cull_index.cpp', 'simd/culling/cull_choice.cpp', ...
          'simd/targets/generic.cpp'};
  if x86
    simd = [simd, {'simd/targets/sse2.cpp', 'simd/targets/avx2_fma.cpp'}];
  end
  gateway = {'host/mex/gateway.cpp', 'host/mex/run_guarded.cpp', 'host/mex/labels_input.cpp', 'host/mex/options.cpp'};
  kernels_common = {'kernels/common/steps.cpp', 'kernels/common/draw_batches.cpp', 'kernels/common/workers.cpp'};
  monte_carlo = {'kernels/monte_carlo/mutual_info_result.cpp', 'kernels/monte_carlo/mutual_info_plain.cpp', ...
                 'kernels/monte_carlo/mutual_info_fast.cpp'};
  gmi = {'kernels/bit_metric/gmi_steps.cpp', 'kernels/bit_metric/gmi_plain.cpp', 'kernels/bit_metric/gmi_fast.cpp'};
  rates = {'kernels/rates/prior_support.cpp', 'kernels/rates/rate_sums.cpp', 'kernels/rates/rates_plain.cpp', 'kernels/rates/rates_fast.cpp'};
  mmse = {'kernels/mmse/mmse_plain.cpp', 'kernels/mmse/mmse_fast.cpp'};
  measured = {'kernels/measured/auxiliary_channel.cpp', 'kernels/measured/measured_plain.cpp', ...
              'kernels/measured/measured_fast.cpp', 'kernels/measured/measured_call.cpp'};
  lower_bound = {'kernels/lower_bound/lower_bound_plain.cpp', 'kernels/lower_bound/lower_bound_fast.cpp'};
  plugins = {
    'sorvane',       [{'plugins/sorvane.cpp'}, gateway, monte_carlo, kernels_common, simd, noise, core]
    'sorvane_floor', [{'plugins/sorvane_floor.cpp'}, gateway, lower_bound, simd, noise, core]
    'sorvane_seed',  [{'plugins/sorvane_seed.cpp', 'host/mex/run_guarded.cpp', 'host/mex/seed_entry.cpp'}, core]
    'sorvane_gmi',   [{'plugins/sorvane_gmi.cpp'}, gateway, gmi, kernels_common, simd, noise, core]
    'sorvane_rates', [{'plugins/sorvane_rates.cpp'}, gateway, rates, kernels_common, simd, noise, core]
    'sorvane_mmse',  [{'plugins/sorvane_mmse.cpp'}, gateway, mmse, monte_carlo, kernels_common, simd, noise, core]
    'sorvane_measured', [{'plugins/sorvane_measured.cpp'}, gateway, measured, rates, kernels_common, simd, noise, core]
  };

  objdir = tempname();
  mkdir(objdir);
  cleanup = onCleanup(@() remove_folder(objdir));
  flags = '-std=c++17 -O2 -ffp-contract=off';
  for p = 1:size(plugins, 1)
    name = plugins{p, 1};
    sources = plugins{p, 2};
    objects = cell(size(sources));
    for s = 1:numel(sources)
      source = fullfile(root, sources{s});
      file_flags = flags;
      if strcmp(sources{s}, 'simd/targets/avx2_fma.cpp')
        file_flags = [flags, ' -mavx2 -mfma'];
      end
      objects{s} = fullfile(objdir, [strrep(sources{s}(1:end - 4), '/', '_'), object_extension()]);
      if ~exist(objects{s}, 'file')
        compile(is_octave, root, source, objects{s}, file_flags);
      end
    end
    link(is_octave, outdir, name, objects, flags);
    fprintf('sorvane_build: %s\n', fullfile(outdir, [name, '.', mexext()]));
  end
end

function compile(is_octave, root, source, object, flags)
  if is_octave
    old = getenv('CXXFLAGS');
    setenv('CXXFLAGS', flags);
    restore = onCleanup(@() setenv('CXXFLAGS', old));
    [output, status] = mkoctfile('--mex', '-c', ['-I', root], '-DSORVANE_HOST_OCTAVE', source, '-o', object);
    if status ~= 0
      error('sorvane_build: compiling %s failed:\n%s', source, output);
    end
  else
    mex('-R2017b', '-c', ['-I', root], '-DSORVANE_HOST_MATLAB', ['CXXFLAGS=$CXXFLAGS ', flags], ...
        ['CXXOPTIMFLAGS=', '-O2'], source, '-outdir', fileparts(object));
    % mex names the object after the source; give it the name asked for.
    [~, base] = fileparts(source);
    made = fullfile(fileparts(object), [base, object_extension()]);
    if ~strcmp(made, object)
      movefile(made, object);
    end
  end
end

function link(is_octave, outdir, name, objects, flags)
  target = fullfile(outdir, [name, '.', mexext()]);
  if is_octave
    old = getenv('CXXFLAGS');
    setenv('CXXFLAGS', flags);
    restore = onCleanup(@() setenv('CXXFLAGS', old));
    [output, status] = mkoctfile('--mex', '-o', target, objects{:});
    if status ~= 0
      error('sorvane_build: linking %s failed:\n%s', target, output);
    end
  else
    mex('-R2017b', '-output', name, '-outdir', outdir, objects{:});
  end
end

function x86 = is_x86()
  if exist('OCTAVE_VERSION', 'builtin') ~= 0
    arch = computer();
    x86 = strncmp(arch, 'x86_64', 6) || strncmp(arch, 'i686', 4);
  else
    x86 = any(strcmp(computer('arch'), {'glnxa64', 'win64', 'maci64'}));
  end
end

function ext = object_extension()
  if ispc() && exist('OCTAVE_VERSION', 'builtin') == 0
    ext = '.obj';
  else
    ext = '.o';
  end
end

function remove_folder(folder)
  if exist(folder, 'dir')
    rmdir(folder, 's');
  end
end
