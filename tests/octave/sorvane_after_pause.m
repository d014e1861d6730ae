function r = sorvane_after_pause(seconds, varargin)
  % SORVANE_AFTER_PAUSE  sorvane(varargin{:}) after a pause of the given seconds.
  pause(seconds);
  r = sorvane(varargin{:});
end
