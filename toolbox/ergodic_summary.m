function s = ergodic_summary(values, percentiles)
  % ERGODIC_SUMMARY  Ergodic rate, its standard error and outage rates.
  %   s = ergodic_summary(values, percentiles) takes the per-realisation
  %   rates of R >= 1 channel realisations (a vector) and returns a struct
  %   with fields
  %     per_realisation  the R x 1 rates, as given;
  %     ergodic          their mean, the ergodic rate;
  %     se               the standard error of that mean, std(values)/sqrt(R)
  %                      (NaN for R = 1);
  %     outage           the rates at the given percentiles (a row), e.g.
  %                      10 for the 10 % outage rate: the rate that 90 % of
  %                      the realisations reach. Each percentile is a
  %                      real number from 0 to 100, not NaN.
  %   A percentile p is the sorted rates read at position R*p/100 + 1/2,
  %   between 1 and R, interpolated linearly (sorted value k stands for
  %   percentile 100*(k - 1/2)/R; the rule of MATLAB's prctile), computed
  %   here so that MATLAB and Octave give the same bits without a toolbox.
  %
  %   See also sorvane_ergodic.
  values = values(:);
  R = numel(values);
  if R < 1
    error('ergodic_summary: no realisations');
  end
  if ~isnumeric(percentiles) || ~isreal(percentiles) || any(percentiles(:) < 0) || any(percentiles(:) > 100)
    error('ergodic_summary: percentiles must lie between 0 and 100');
  end
  % max(NaN, 1) is 1: a NaN percentile would read the smallest rate.
  if any(isnan(percentiles(:)))
    error('ergodic_summary: percentiles must lie between 0 and 100, not NaN');
  end
  % In an integer class R*p/100 would round and saturate.
  percentiles = double(percentiles);
  s.per_realisation = values;
  s.ergodic = mean(values);
  if R > 1
    s.se = std(values) / sqrt(R);
  else
    s.se = NaN;
  end
  sorted = sort(values);
  s.outage = zeros(1, numel(percentiles));
  for k = 1:numel(percentiles)
    position = min(max(R * percentiles(k) / 100 + 0.5, 1), R);
    lo = floor(position);
    hi = min(lo + 1, R);
    s.outage(k) = sorted(lo) + (position - lo) * (sorted(hi) - sorted(lo));
  end
end
