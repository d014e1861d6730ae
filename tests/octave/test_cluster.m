% The sweep on a cluster of the parallel package's servers: one server on
% this machine, reached over the loopback address (started by
% run_cluster.sh), must give the bits of the serial run.
pkg load parallel
conns = pconnect({'localhost'}, struct('use_tls', false));
% The server's path as the README sets it: the plug-ins, the toolbox, the examples.
d = getenv('SORVANE_CLUSTER_DIR');
reval(sprintf('addpath(''%s/mex'', ''%s/toolbox'', ''%s/examples'');', d, d, d), conns(2));
r = mi_vs_snr_parallel(conns, 200, -10:10:30);
sclose(conns);
expect_true(r.identical, 'cluster and serial results differ');
printf('cluster: passed\n');
