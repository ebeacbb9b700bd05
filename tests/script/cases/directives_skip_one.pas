program p;
type TC = class
  procedure A; virtual;
  procedure B; override;
  procedure C; abstract; virtual;
end;
begin
end.
