# define
